/*
 * Checks what img::ImageReader makes of PNG files that png() builds in memory from a PngOptions
 * and the raw bytes of the rows. The reader's constructor takes in the header and settles format
 * and palette; readSurface then delivers the pixels, and tests that only want colours call
 * readArgb, which does both. Failures are compared by message through messageOf, so what its
 * lambda holds decides which of the two steps may fail. Unless a test sets other options, the
 * image is 2x2 with three bytes per pixel.
 */
#include "Support.h"
#include <io/DataCorruptedException.h>
#include <io/IOException.h>
#include <zlib.h>

using namespace fixtures;
using support::MemoryStream;
using support::messageOf;
using support::readArgb;

namespace
{

// Entry i is (10i, 20i, 30i), so the channels differ and a swap shows: entry 1 is 0x0A141E, entry
// 2 is 0x14283C. Blue would wrap from i = 9 on (270); the tests ask for 4 entries at most.
std::vector<png_color> greys(int n)
{
	std::vector<png_color> p(n);
	for (int i = 0; i < n; ++i)
		p[i] = png_color{uint8_t(i * 10), uint8_t(i * 20), uint8_t(i * 30)};
	return p;
}

} // namespace

TEST(PngReader, EightBitPaletteWithTransparency)
{
	PngOptions o;
	o.colorType = PNG_COLOR_TYPE_PALETTE;
	o.palette = greys(3);
	o.trns = {0x00, 0x80};
	MemoryStream in(png(o, {{0, 1}, {2, 1}}));
	img::ImageReader r(&in, io::FILEFORMAT_PNG);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::P8);
	EXPECT_EQ(r.paletteFormat(), gr::SurfaceFormat::A8R8G8B8);
	// Four bytes per entry, in the order blue, green, red, alpha, so entry 1 starts at byte 4.
	const uint8_t* pal = r.paletteData();
	EXPECT_EQ(pal[4 + 0], 30);		// blue
	EXPECT_EQ(pal[4 + 2], 10);		// red
	EXPECT_EQ(pal[4 + 3], 0x80);	// alpha from tRNS
	EXPECT_EQ(pal[8 + 3], 0xFF);	// beyond tRNS: 255
	// Alpha of entry 255: the palette data is filled up to 256 entries, though the file defines
	// three.
	EXPECT_EQ(pal[1023], 0xFF);
	uint8_t idx[4];
	// P8 into P8 hands out the indices themselves; with a pitch of 2, idx[2] starts the second
	// row.
	r.readSurface(idx, 2, 2, 2, gr::SurfaceFormat::P8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(idx[2], 2);
	auto px = readArgb(png(o, {{0, 1}, {2, 1}}), io::FILEFORMAT_PNG);
	EXPECT_EQ(px[0], 0x00000000u);
	EXPECT_EQ(px[1], 0x800A141Eu);
	EXPECT_EQ(px[2], 0xFF14283Cu);
}

TEST(PngReader, TwoBitPaletteIsExpanded)
{
	PngOptions o;
	o.colorType = PNG_COLOR_TYPE_PALETTE;
	o.bitDepth = 2;
	o.width = 3;
	o.height = 1;
	o.palette = greys(4);
	{
		// 0x1B is 00 01 10 11 in binary, first pixel in the top bits; with a width of 3 the last
		// two bits are padding.
		MemoryStream in(png(o, {{0x1B}}));	// indices 0, 1, 2
		img::ImageReader r(&in, io::FILEFORMAT_PNG);
		// Unlike 8-bit indices, which stay P8, packed ones come out as colours.
		EXPECT_EQ(r.format(), gr::SurfaceFormat::B8G8R8);
	}
	auto px = readArgb(png(o, {{0x1B}}), io::FILEFORMAT_PNG);
	EXPECT_EQ(px[1], 0xFF0A141Eu);
	EXPECT_EQ(px[2], 0xFF14283Cu);
	// One tRNS entry covers index 0 only, yet it gives the whole surface an alpha channel; the
	// other indices get 0xFF.
	o.trns = {0x40};
	MemoryStream in(png(o, {{0x1B}}));
	img::ImageReader r(&in, io::FILEFORMAT_PNG);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::A8B8G8R8);
	uint32_t out[3];
	r.readSurface(out, 12, 3, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(out[0], 0x40000000u);
	EXPECT_EQ(out[1], 0xFF0A141Eu);
}

TEST(PngReader, GreyAndGreyAlpha)
{
	PngOptions o;
	o.colorType = PNG_COLOR_TYPE_GRAY;
	o.width = 2;
	o.height = 1;
	{
		MemoryStream in(png(o, {{0x10, 0xF0}}));
		img::ImageReader r(&in, io::FILEFORMAT_PNG);
		EXPECT_EQ(r.format(), gr::SurfaceFormat::L8);
	}
	auto px = readArgb(png(o, {{0x10, 0xF0}}), io::FILEFORMAT_PNG);
	EXPECT_EQ(px[0], 0xFF101010u);
	o.bitDepth = 2;
	px = readArgb(png(o, {{0xC0}}), io::FILEFORMAT_PNG);	// 3 -> 255, 0 -> 0
	EXPECT_EQ(px[0], 0xFFFFFFFFu);
	EXPECT_EQ(px[1], 0xFF000000u);
	// Back to the defaults, as PNG does not allow the 2-bit depth set above for grey with alpha.
	o = PngOptions();
	o.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
	o.width = 1;
	o.height = 1;
	MemoryStream in(png(o, {{0x33, 0x99}}));
	img::ImageReader r(&in, io::FILEFORMAT_PNG);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::A8L8);
	uint32_t out;
	r.readSurface(&out, 4, 1, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(out, 0x99333333u);
}

TEST(PngReader, TruecolourTransparencyIsIgnored)
{
	PngOptions o;
	o.width = 1;
	o.height = 1;
	o.trnsColor = true;
	MemoryStream in(png(o, {{0, 0, 0}}));
	img::ImageReader r(&in, io::FILEFORMAT_PNG);
	// Other than with a palette, tRNS adds no alpha channel here: the format keeps three bytes and
	// the black pixel converts to an opaque one.
	EXPECT_EQ(r.format(), gr::SurfaceFormat::B8G8R8);
	uint32_t out;
	r.readSurface(&out, 4, 1, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(out, 0xFF000000u);
}

TEST(PngReader, SixteenBitIsReducedToEight)
{
	PngOptions o;
	o.bitDepth = 16;
	o.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
	o.width = 2;
	o.height = 1;
	// Samples are stored high byte first: the first red is 0x1234 and comes out as 0x12. The
	// second pixel is zero but for its alpha of 0xFFFF.
	MemoryStream in(png(o, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}}));
	img::ImageReader r(&in, io::FILEFORMAT_PNG);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::A8B8G8R8);
	uint8_t out[8];
	r.readSurface(out, 8, 2, 1, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(out[0], 0x12);
	EXPECT_EQ(out[1], 0x56);
	EXPECT_EQ(out[2], 0x9A);
	EXPECT_EQ(out[3], 0xDE);
	EXPECT_EQ(out[7], 0xFF);
	o.colorType = PNG_COLOR_TYPE_GRAY;
	o.width = 1;
	// The depth is still 16, so these two bytes are a single grey sample, 0xABCD.
	auto px = readArgb(png(o, {{0xAB, 0xCD}}), io::FILEFORMAT_PNG);
	EXPECT_EQ(px[0], 0xFFABABABu);
}

TEST(PngReader, Interlaced)
{
	PngOptions o;
	o.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
	o.interlaced = true;
	// Neither side is a multiple of 8, so the Adam7 pattern is cut off at the edges, while all
	// seven passes still hold pixels.
	o.width = 9;
	o.height = 7;
	std::vector<Bytes> rows;
	for (int y = 0; y < o.height; ++y)
	{
		Bytes row;
		for (int x = 0; x < o.width; ++x)
		{
			// Red follows x and green follows y, so a pixel that a pass puts in the wrong place
			// cannot match: x = 2, y = 1 must read 0xFF281E03.
			row.push_back(uint8_t(x * 20));
			row.push_back(uint8_t(y * 30));
			row.push_back(uint8_t(x + y));
			row.push_back(0xFF);
		}
		rows.push_back(row);
	}
	auto px = readArgb(png(o, rows), io::FILEFORMAT_PNG);
	for (int y = 0; y < o.height; ++y)
		for (int x = 0; x < o.width; ++x)
			ASSERT_EQ(px[y * 9 + x], 0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(y * 30) << 8 | uint32_t(x + y)) << x << "," << y;
}

TEST(PngReader, Errors)
{
	Bytes notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
	EXPECT_EQ(messageOf<io::IOException>([&] { MemoryStream in(notPng); img::ImageReader r(&in, io::FILEFORMAT_PNG); }),
		"png_check_sig failed while loading \"mem\". File is not png?");
	PngOptions o;
	Bytes good = png(o, {Bytes(6, 1), Bytes(6, 2)});
	// cut inside the image data: libpng's error ends the read
	Bytes cut(good.begin(), good.begin() + good.size() - 20);
	// The lambda covers both construction and surface read, so the check holds whichever of them
	// meets the missing bytes.
	std::string msg = messageOf<io::IOException>([&] { readArgb(cut, io::FILEFORMAT_PNG); });
	// rfind from position 0 can match only at the start, so this tests the prefix and leaves the
	// rest of the text open.
	EXPECT_EQ(msg.rfind("PNG mem could not be read: ", 0), 0u) << msg;
	// cut inside the header
	Bytes head(good.begin(), good.begin() + 20);
	// 20 bytes end behind the width in IHDR: signature 8, length 4, type 4, width 4.
	msg = messageOf<io::IOException>([&] { readArgb(head, io::FILEFORMAT_PNG); });
	EXPECT_EQ(msg.rfind("PNG mem could not be read: ", 0), 0u) << msg;
	// corrupt CRC in IHDR
	Bytes bad = good;
	// Byte 29 is the first of the IHDR CRC, behind 8 bytes of signature, 8 of length and type and
	// 13 of data.
	bad[29] ^= 0xFF;
	msg = messageOf<io::IOException>([&] { readArgb(bad, io::FILEFORMAT_PNG); });
	EXPECT_FALSE(msg.empty());
}

TEST(PngReader, StreamExceptionsPassThroughLibpng)
{
	PngOptions o;
	Bytes good = png(o, {Bytes(6, 1), Bytes(6, 2)});
	MemoryStream in(good);
	// Signature and IHDR end at byte 33, so the stream fails behind them, on the first read that
	// would end past byte 40. The stream's own message must arrive, without the "could not be
	// read" prefix of libpng's errors.
	in.failAt = 40;
	EXPECT_EQ(messageOf<io::IOException>([&] { img::ImageReader r(&in, io::FILEFORMAT_PNG); }), "Disk on fire in mem");
}

TEST(PngReader, SizesTheDataCannotHoldAreRefused)
{
	// A 2x2 file whose header is made to declare 16384x16384: deflate cannot
	// expand what remains of the file to that many rows, so no surface is made.
	PngOptions o;
	Bytes f = png(o, {Bytes(6), Bytes(6)});
	ASSERT_EQ(std::string(f.begin() + 12, f.begin() + 16), "IHDR");
	// Width and height as big-endian 32-bit numbers, 0x4000 = 16384 each, written over bytes 16 to
	// 23.
	const uint8_t size[8] = {0, 0, 0x40, 0, 0, 0, 0x40, 0};
	memcpy(f.data() + 16, size, 8);
	// The CRC covers the chunk's type and data, 4 + 13 bytes from offset 12. It has to match the
	// new size, or the read would fail on the CRC before the size is judged.
	const uLong crc = crc32(0, f.data() + 12, 17);
	for (int i = 0; i < 4; ++i)
		f[29 + i] = uint8_t(crc >> (24 - 8 * i));
	const std::string msg = messageOf<io::DataCorruptedException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_PNG); });
	// rows of 3 x 16384 bytes, at most 1032 of them per compressed byte
	const std::string expected = "Image data of mem is shorter than its header declares (780271 bytes, ";
	// 49152 x 16384 bytes over 1032 is 780335; the reader's figure is 64 lower. The comparison
	// stops before the number of available bytes, which depends on how well the fixture
	// compresses.
	EXPECT_EQ(msg.substr(0, expected.size()), expected);
	// the file as written still reads
	f = png(o, {Bytes(6, 7), Bytes(6, 9)});
	EXPECT_EQ(readArgb(f, io::FILEFORMAT_PNG)[3], 0xFF090909u);
}

// Asked for the file's own layout, the reader decodes into the caller's rows (rows
// pitch bytes apart, the bytes between them untouched); asked for another format,
// size or a palette conversion it converts as before. Either way the pixels agree,
// and one image gives one surface.
TEST(PngReader, OwnLayoutDecodesIntoTheCallersRows)
{
	PngOptions o;
	o.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
	o.width = 3;
	o.height = 2;
	std::vector<Bytes> rows;
	for (int y = 0; y < o.height; ++y)
	{
		Bytes row;
		for (int x = 0; x < o.width; ++x)
			row.insert(row.end(), {uint8_t(10 * x), uint8_t(100 + y), uint8_t(x + y), uint8_t(200 + x)});
		rows.push_back(row);
	}
	const Bytes file = png(o, rows);
	const int pitch = 16;
	// Rows take 12 of the 16 bytes; the filler 0xEE shows whether the 4 between them were written.
	Bytes direct(pitch * 2, 0xEE);
	{
		MemoryStream in(file);
		img::ImageReader r(&in, io::FILEFORMAT_PNG);
		ASSERT_EQ(gr::SurfaceFormat(gr::SurfaceFormat::A8B8G8R8), r.format());
		r.readSurface(direct.data(), pitch, 3, 2, r.format(), nullptr, gr::SurfaceFormat());
		// readSurface moves on to the next surface even when it decodes directly, so a second call
		// has to fail.
		EXPECT_EQ(1, r.surfaceIndex());
		Bytes more(16);
		EXPECT_EQ(messageOf<io::IOException>([&] { r.readSurface(more.data(), 12, 3, 1, r.format(), nullptr, gr::SurfaceFormat()); }),
			"No surface 1 in mem");
	}
	for (int y = 0; y < 2; ++y)
	{
		EXPECT_EQ(Bytes(direct.begin() + y * pitch, direct.begin() + y * pitch + 12), rows[y]) << "row " << y;
		EXPECT_EQ(Bytes(4, 0xEE), Bytes(direct.begin() + y * pitch + 12, direct.begin() + (y + 1) * pitch)) << "row " << y;
	}
	const std::vector<uint32_t> converted = readArgb(file, io::FILEFORMAT_PNG);
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 3; ++x)
		{
			const uint8_t* p = &rows[y][x * 4];
			EXPECT_EQ(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], converted[y * 3 + x]);
		}
	// A smaller destination in the file's format gets the top-left part.
	MemoryStream in(file);
	img::ImageReader r(&in, io::FILEFORMAT_PNG);
	Bytes part(8, 0);
	r.readSurface(part.data(), 8, 2, 1, r.format(), nullptr, gr::SurfaceFormat());
	EXPECT_EQ(Bytes(rows[0].begin(), rows[0].begin() + 8), part);
}

// Corrupt image data is found when the pixels are decoded, also straight into the caller's rows.
TEST(PngReader, CorruptDataFailsTheSurfaceRead)
{
	PngOptions o;
	o.colorType = PNG_COLOR_TYPE_RGB;
	o.width = 64;
	o.height = 64;
	const Bytes good = png(o, std::vector<Bytes>(64, Bytes(192, 7)));
	Bytes cut(good.begin(), good.begin() + good.size() - 30);
	MemoryStream in(cut);
	// Constructed outside messageOf: the truncated file must still open, and only readSurface may
	// throw.
	img::ImageReader r(&in, io::FILEFORMAT_PNG);
	Bytes out(192 * 64);
	const std::string msg = messageOf<io::IOException>([&] { r.readSurface(out.data(), 192, 64, 64, r.format(), nullptr, gr::SurfaceFormat()); });
	EXPECT_EQ(msg.rfind("PNG mem could not be read: ", 0), 0u) << msg;
}

// A reader set to another file forgets a PNG whose pixels it never decoded:
// the new file's pixels are read, from the new stream.
TEST(PngReader, ResetDropsAnUndecodedPng)
{
	PngOptions o;
	o.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
	o.width = 2;
	o.height = 1;
	const Bytes pngFile = png(o, {Bytes{1, 2, 3, 255, 4, 5, 6, 255}});
	TgaOptions t;
	t.width = 2;
	t.height = 1;
	t.bits = 32;
	t.descriptor = 0x28;  // top-down, 8 alpha bits
	// Bytes blue, green, red, alpha per pixel.
	const Bytes tgaFile = tga(t, Bytes{30, 20, 10, 255, 60, 50, 40, 255});
	MemoryStream first(pngFile);
	MemoryStream second(tgaFile);
	img::ImageReader r(&first, io::FILEFORMAT_PNG);
	// No surface of the PNG has been read yet. Pixels left over from it would show as 0xFF010203
	// in out[0].
	r.reset(&second, io::FILEFORMAT_TGA);
	uint32_t out[2] = {0, 0};
	r.readSurface(out, 8, 2, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(0xFF0A141Eu, out[0]);
	EXPECT_EQ(0xFF28323Cu, out[1]);
	// And a second PNG after an undecoded first one decodes its own pixels.
	const Bytes other = png(o, {Bytes{7, 8, 9, 255, 10, 11, 12, 255}});
	// Both files share size and format here, so only the pixel values tell whether the reader
	// decoded the right one.
	MemoryStream third(pngFile);
	MemoryStream fourth(other);
	img::ImageReader p(&third, io::FILEFORMAT_PNG);
	p.reset(&fourth, io::FILEFORMAT_PNG);
	Bytes rgba(8, 0);
	p.readSurface(rgba.data(), 8, 2, 1, p.format(), nullptr, gr::SurfaceFormat());
	EXPECT_EQ((Bytes{7, 8, 9, 255, 10, 11, 12, 255}), rgba);
}
