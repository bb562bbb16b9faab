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
	o = TgaOptions();
	EXPECT_EQ(messageOf<io::IOException>([&] { readArgb(tga(o, {1, 2, 3}), io::FILEFORMAT_TGA); }), "Failed to read 6 bytes from mem");
	o.imageType = 10;
	EXPECT_EQ(messageOf<io::IOException>([&] { readArgb(tga(o, {0x81, 1, 2}), io::FILEFORMAT_TGA); }), "Failed to read 3 bytes from mem");
}
