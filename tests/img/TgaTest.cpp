#include "Support.h"
#include <io/IOException.h>

using namespace fixtures;
using support::MemoryStream;
using support::messageOf;
using support::readArgb;

namespace
{

std::string tgaError(const TgaOptions& o, const Bytes& data = Bytes(64), const Bytes& map = {})
{
	Bytes f = tga(o, data, map);
	return messageOf<io::IOException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_TGA); });
}

} // namespace

TEST(TgaReader, PlainRowsBottomUpAndTopDown)
{
	TgaOptions o;
	// file order: first row stored is the bottom row
	const Bytes data = {1, 2, 3, 4, 5, 6, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
	int w, h;
	auto px = readArgb(tga(o, data), io::FILEFORMAT_TGA, &w, &h);
	EXPECT_EQ(w, 2);
	EXPECT_EQ(px[0], 0xFF302010u);
	EXPECT_EQ(px[2], 0xFF030201u);
	o.descriptor = 0x20;
	px = readArgb(tga(o, data), io::FILEFORMAT_TGA);
	EXPECT_EQ(px[0], 0xFF030201u);
	EXPECT_EQ(px[3], 0xFF605040u);
}

TEST(TgaReader, IdBytesAreSkipped)
{
	TgaOptions o;
	o.idLength = 5;
	o.bits = 32;
	o.width = 1;
	o.height = 1;
	auto px = readArgb(tga(o, {1, 2, 3, 0x80}), io::FILEFORMAT_TGA);
	EXPECT_EQ(px[0], 0x80030201u);
}

TEST(TgaReader, SixteenBitAndPalette)
{
	TgaOptions o;
	o.bits = 16;
	o.width = 1;
	o.height = 1;
	MemoryStream in(tga(o, {0x1F, 0x00}));
	img::ImageReader r(&in, io::FILEFORMAT_TGA);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::R5G5B5);
	uint32_t out;
	r.readSurface(&out, 4, 1, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(out, 0xFF0000F8u);

	TgaOptions p;
	p.bits = 8;
	p.imageType = 1;
	p.colorMapType = 1;
	p.colorMapLength = 2;
	p.colorMapEntryBits = 32;
	p.width = 2;
	p.height = 1;
	MemoryStream pin(tga(p, {1, 0}, {0x10, 0x20, 0x30, 0x40, 0x01, 0x02, 0x03, 0x04}));
	img::ImageReader pr(&pin, io::FILEFORMAT_TGA);
	EXPECT_EQ(pr.format(), gr::SurfaceFormat::P8);
	EXPECT_EQ(pr.paletteFormat(), gr::SurfaceFormat::X8B8G8R8);
	EXPECT_EQ(pr.paletteData()[3], 0x40);	// kept with the entry
	uint32_t px[2];
	pr.readSurface(px, 8, 2, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(px[0], 0xFF030201u);	// the alpha byte does not reach converted pixels
	EXPECT_EQ(px[1], 0xFF302010u);
}

TEST(TgaReader, RunLengthRowsNeverContinueIntoTheNextRow)
{
	TgaOptions o;
	o.imageType = 10;
	o.width = 3;
	o.height = 2;
	o.descriptor = 0x20;
	const Bytes data = {
		// row 0: a run of 4 (one too many), then row 1 starts with a fresh packet
		0x83, 1, 2, 3,
		// row 1: a literal packet of 4 pixels; the last one is read and dropped
		0x03, 10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42,
	};
	Bytes file = tga(o, data);
	file.push_back(0x99);
	MemoryStream in(file);
	img::ImageReader r(&in, io::FILEFORMAT_TGA);
	uint32_t px[6];
	r.readSurface(px, 12, 3, 2, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(px[0], 0xFF030201u);
	EXPECT_EQ(px[2], 0xFF030201u);
	EXPECT_EQ(px[3], 0xFF0C0B0Au);
	EXPECT_EQ(px[5], 0xFF201F1Eu);
	EXPECT_EQ(in.available(), 1);	// the surplus literal pixel was consumed
}

TEST(TgaReader, HeaderErrors)
{
	TgaOptions o;
	o.bits = 4;
	EXPECT_EQ(tgaError(o), "Invalid bits per pixel in mem");
	o = TgaOptions();
	o.colorMapType = 2;
	EXPECT_EQ(tgaError(o), "Invalid bits per pixel in mem");
	o = TgaOptions();
	o.descriptor = 64;
	EXPECT_EQ(tgaError(o), "Invalid bits per pixel in mem");
	o = TgaOptions();
	o.imageType = 10;
	o.bits = 0;
	EXPECT_EQ(tgaError(o), "RLE Targa (mem) not supported with 4-bit images");
	// depths without a pixel format are refused
	const int depths[] = {0, 40, 48, 64, 248};
	for (int bits : depths)
	{
		o = TgaOptions();
		o.bits = bits;
		EXPECT_EQ(tgaError(o), "Invalid bits per pixel in mem") << bits;
	}
	o = TgaOptions();
	o.colorMapType = 1;
	o.colorMapLength = 300;
	EXPECT_EQ(tgaError(o), "Invalid color map length in mem");
	o.colorMapLength = 2;
	o.colorMapFirst = 1;
	EXPECT_EQ(tgaError(o), "Invalid color map length in mem");
	o = TgaOptions();
	o.colorMapType = 1;
	EXPECT_EQ(tgaError(o), "Invalid color map type in mem");
	// rows cut short, on a stream that cannot tell its length: the row read fails
	o = TgaOptions();
	EXPECT_EQ(messageOf<io::IOException>([&] { readArgb(tga(o, {1, 2, 3}), io::FILEFORMAT_TGA, nullptr, nullptr, false); }), "Failed to read 6 bytes from mem");
	o.imageType = 10;
	EXPECT_EQ(messageOf<io::IOException>([&] { readArgb(tga(o, {0x81, 1, 2}), io::FILEFORMAT_TGA, nullptr, nullptr, false); }), "Failed to read 3 bytes from mem");
}

TEST(TgaReader, GreyImages)
{
	// 8-bit grey, plain and run-length encoded: L8
	TgaOptions o;
	o.imageType = 3;
	o.bits = 8;
	o.descriptor = 0x20;
	MemoryStream in(tga(o, {0x00, 0x40, 0x80, 0xFF}));
	img::ImageReader r(&in, io::FILEFORMAT_TGA);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::L8);
	EXPECT_EQ(r.paletteFormat(), gr::SurfaceFormat::UNKNOWN);
	uint32_t px[4];
	r.readSurface(px, 8, 2, 2, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	const uint32_t grey[4] = {0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFFFFFFFu};
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(px[i], grey[i]) << i;
	o.imageType = 11;
	EXPECT_EQ(readArgb(tga(o, {0x01, 0x00, 0x40, 0x01, 0x80, 0xFF}), io::FILEFORMAT_TGA),
		std::vector<uint32_t>({0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFFFFFFFu}));

	// grey with 8 alpha bits: A8L8, grey first in each pixel
	o = TgaOptions();
	o.imageType = 3;
	o.bits = 16;
	o.descriptor = 0x28;
	o.width = 3;
	o.height = 1;
	const Bytes la = {0x10, 0xFF, 0x80, 0x40, 0xFF, 0x00};
	MemoryStream lin(tga(o, la));
	img::ImageReader lr(&lin, io::FILEFORMAT_TGA);
	EXPECT_EQ(lr.format(), gr::SurfaceFormat::A8L8);
	uint32_t lpx[3];
	lr.readSurface(lpx, 12, 3, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(lpx[0], 0xFF101010u);
	EXPECT_EQ(lpx[1], 0x40808080u);
	EXPECT_EQ(lpx[2], 0x00FFFFFFu);
	// the same run-length encoded, and with the alpha bits left out of the descriptor
	o.imageType = 11;
	o.descriptor = 0x20;
	EXPECT_EQ(readArgb(tga(o, {0x00, 0x10, 0xFF, 0x81, 0x80, 0x40}), io::FILEFORMAT_TGA),
		std::vector<uint32_t>({0xFF101010u, 0x40808080u, 0x40808080u}));
}

TEST(TgaReader, SixteenBitColorMaps)
{
	// entries as 16-bit numbers: x1r5g5b5, the top bit alpha when the descriptor gives one alpha bit
	TgaOptions o;
	o.imageType = 1;
	o.colorMapType = 1;
	o.colorMapLength = 4;
	o.colorMapEntryBits = 15;
	o.bits = 8;
	o.descriptor = 0x20;
	Bytes map;
	for (int v : {0x7C00, 0x03E0, 0x001F, 0x8000 | 0x4210})
		put16(map, v);
	const Bytes indices = {0, 1, 2, 3};
	EXPECT_EQ(readArgb(tga(o, indices, map), io::FILEFORMAT_TGA),
		std::vector<uint32_t>({0xFFF80000u, 0xFF00F800u, 0xFF0000F8u, 0xFF808080u}));
	o.colorMapEntryBits = 16;
	MemoryStream in(tga(o, indices, map));
	img::ImageReader r(&in, io::FILEFORMAT_TGA);
	EXPECT_EQ(r.paletteFormat(), gr::SurfaceFormat::R5G5B5);
	o.descriptor = 0x21;
	MemoryStream ain(tga(o, indices, map));
	img::ImageReader ar(&ain, io::FILEFORMAT_TGA);
	EXPECT_EQ(ar.paletteFormat(), gr::SurfaceFormat::A1R5G5B5);
	uint32_t px[4];
	ar.readSurface(px, 8, 2, 2, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(px[0], 0x00F80000u);
	EXPECT_EQ(px[3], 0x80808080u);	// one alpha bit widens to 0x80, as in 16-bit pixels
	// run-length encoded indices into the same map
	o.imageType = 9;
	o.descriptor = 0x20;
	EXPECT_EQ(readArgb(tga(o, {0x81, 2, 0x01, 1, 3}, map), io::FILEFORMAT_TGA),
		std::vector<uint32_t>({0xFF0000F8u, 0xFF0000F8u, 0xFF00F800u, 0xFF808080u}));
}

TEST(TgaReader, RightToLeftRows)
{
	// descriptor bit 4: the first pixel of each stored row is its rightmost
	TgaOptions o;
	o.width = 3;
	o.height = 2;
	const Bytes data = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
	struct Case { int descriptor; std::vector<uint32_t> expected; };
	const Case cases[] = {
		{0x00, {0xFF040404u, 0xFF050505u, 0xFF060606u, 0xFF010101u, 0xFF020202u, 0xFF030303u}},
		{0x10, {0xFF060606u, 0xFF050505u, 0xFF040404u, 0xFF030303u, 0xFF020202u, 0xFF010101u}},
		{0x20, {0xFF010101u, 0xFF020202u, 0xFF030303u, 0xFF040404u, 0xFF050505u, 0xFF060606u}},
		{0x30, {0xFF030303u, 0xFF020202u, 0xFF010101u, 0xFF060606u, 0xFF050505u, 0xFF040404u}},
	};
	for (const Case& c : cases)
	{
		o.descriptor = c.descriptor;
		o.imageType = 2;
		EXPECT_EQ(readArgb(tga(o, data), io::FILEFORMAT_TGA), c.expected) << c.descriptor;
		// run-length: one literal packet per row
		o.imageType = 10;
		Bytes packets = {0x02};
		packets.insert(packets.end(), data.begin(), data.begin() + 9);
		packets.push_back(0x02);
		packets.insert(packets.end(), data.begin() + 9, data.end());
		EXPECT_EQ(readArgb(tga(o, packets), io::FILEFORMAT_TGA), c.expected) << c.descriptor;
	}
	// into the file's own format, grey: the bytes are mirrored too
	o = TgaOptions();
	o.imageType = 3;
	o.bits = 8;
	o.width = 4;
	o.height = 1;
	o.descriptor = 0x10;
	MemoryStream in(tga(o, {1, 2, 3, 4}));
	img::ImageReader r(&in, io::FILEFORMAT_TGA);
	uint8_t grey[4];
	r.readSurface(grey, 4, 4, 1, gr::SurfaceFormat::L8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(Bytes(grey, grey + 4), Bytes({4, 3, 2, 1}));
}

TEST(TgaReader, UndecodedVariantsAreRefused)
{
	struct Case { int imageType; int bits; int descriptor; int colorMapLength; int entryBits; const char* message; };
	const Case cases[] = {
		{0, 24, 0, 0, 24, "Targa (mem) not supported: image type 0 with 24 bits per pixel"},
		{32, 8, 0, 2, 24, "Targa (mem) not supported: image type 32 with 8 bits per pixel"},
		{33, 24, 0, 0, 24, "Targa (mem) not supported: image type 33 with 24 bits per pixel"},
		{3, 24, 0, 0, 24, "Targa (mem) not supported: image type 3 with 24 bits per pixel"},
		{11, 32, 8, 0, 24, "Targa (mem) not supported: image type 11 with 32 bits per pixel"},
		{3, 16, 4, 0, 24, "Targa (mem) not supported: image type 3 with 16 bits per pixel"},
		{2, 8, 0, 0, 24, "Targa (mem) not supported: image type 2 with 8 bits per pixel"},
		{1, 16, 0, 2, 24, "Targa (mem) not supported: image type 1 with 16 bits per pixel"},
		{1, 8, 0, 0, 24, "Targa (mem) not supported: color-mapped image without a color map"},
		{9, 8, 0, 2, 8, "Targa (mem) not supported: color map entries of 8 bits"},
		{1, 8, 0, 2, 12, "Targa (mem) not supported: color map entries of 12 bits"},
	};
	for (const Case& c : cases)
	{
		TgaOptions o;
		o.imageType = c.imageType;
		o.bits = c.bits;
		o.descriptor = c.descriptor;
		o.colorMapLength = c.colorMapLength;
		o.colorMapType = c.colorMapLength > 0 ? 1 : 0;
		o.colorMapEntryBits = c.entryBits;
		EXPECT_EQ(tgaError(o, Bytes(64), Bytes(8)), c.message) << c.imageType << " " << c.bits;
	}
	// a color map that true-colour pixels do not use is skipped, whatever its entry size
	TgaOptions o;
	o.width = 1;
	o.height = 1;
	o.colorMapType = 1;
	o.colorMapLength = 3;
	o.colorMapEntryBits = 8;
	EXPECT_EQ(readArgb(tga(o, {1, 2, 3}, {9, 9, 9}), io::FILEFORMAT_TGA), std::vector<uint32_t>({0xFF030201u}));
}

TEST(TgaReader, SizesTheDataCannotHoldAreRefused)
{
	TgaOptions o;
	o.width = 0;
	EXPECT_EQ(tgaError(o), "Invalid image size in mem");
	o = TgaOptions();
	o.height = 0;
	EXPECT_EQ(tgaError(o), "Invalid image size in mem");
	// a 50-byte file declaring 16384x16384 32-bit pixels: refused before any pixel is read
	o = TgaOptions();
	o.width = 16384;
	o.height = 16384;
	o.bits = 32;
	EXPECT_EQ(messageOf<io::IOException>([&] { MemoryStream in(tga(o, Bytes(32))); img::ImageReader r(&in, io::FILEFORMAT_TGA); }),
		"Image data of mem is shorter than its header declares (1073741824 bytes, 32 available)");
	// run-length rows need at least one packet of one 4-byte pixel per 128 pixels
	o.imageType = 10;
	o.width = 300;
	o.height = 1000;
	EXPECT_EQ(messageOf<io::IOException>([&] { MemoryStream in(tga(o, Bytes(64))); img::ImageReader r(&in, io::FILEFORMAT_TGA); }),
		"Image data of mem is shorter than its header declares (15000 bytes, 64 available)");
	// and exactly what the rows need is enough
	o = TgaOptions();
	o.width = 2;
	o.height = 2;
	EXPECT_EQ(tgaError(o, Bytes(12)), "");
	o.imageType = 10;
	EXPECT_EQ(tgaError(o, Bytes({0x81, 1, 2, 3, 0x81, 1, 2, 3})), "");
	EXPECT_EQ(tgaError(o, Bytes({0x81, 1, 2, 3, 0x81, 1, 2})), "Image data of mem is shorter than its header declares (8 bytes, 7 available)");
}
