/*
 * Checks how img::ImageReader decodes BMP files and which ones it refuses, with two tests of the
 * reader itself mixed in. Inputs are mostly built in memory by bmp() from a BmpOptions, sometimes
 * patched or cut afterwards, and read through a MemoryStream. Good files are compared as pixel
 * values, taken either from readSurface() directly or from readArgb(). Bad files are compared by
 * the exact exception text, in which the stream goes by the name mem. Header faults surface in the
 * ImageReader constructor, so those tests only construct a reader.
 */
#include "Support.h"
#include <io/DataCorruptedException.h>
#include <io/IOException.h>

using namespace fixtures;
using support::MemoryStream;
using support::messageOf;
using support::readArgb;

namespace
{

// The exception has to come from the constructor, since nothing is read after it. The two default
// rows serve heights up to 2, and their 8 bytes suit other widths as well because bmp() cuts or
// pads each row.
std::string bmpError(const BmpOptions& o, const std::vector<Bytes>& rows = {Bytes(8), Bytes(8)})
{
	Bytes f = bmp(o, rows);
	return messageOf<io::IOException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_BMP); });
}

} // namespace

TEST(BmpReader, TwentyFourBit)
{
	BmpOptions o;
	// Each 6-byte row is padded to 8 in the file and the bottom row is stored first, so px[0]
	// coming from top proves that both the padding and the flip are handled.
	const Bytes top = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};		// B, G, R per pixel
	const Bytes bottom = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
	MemoryStream in(bmp(o, {top, bottom}));
	img::ImageReader r(&in, io::FILEFORMAT_BMP);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::R8G8B8);
	EXPECT_EQ(r.paletteFormat(), gr::SurfaceFormat::UNKNOWN);
	EXPECT_EQ(r.surfaceWidth(), 2);
	EXPECT_EQ(r.surfaces(), 1);
	EXPECT_EQ(r.mipLevels(), 1);
	uint32_t px[4];
	// The pitch is in bytes: two pixels of 4 bytes make 8.
	r.readSurface(px, 8, 2, 2, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(px[0], 0xFF030201u);
	EXPECT_EQ(px[1], 0xFF060504u);
	EXPECT_EQ(px[2], 0xFF302010u);
	EXPECT_EQ(px[3], 0xFF605040u);
}

TEST(BmpReader, TopDownRowsAreNotFlipped)
{
	BmpOptions o;
	// The file then stores a negative height and the top row first. The reader must report the
	// height as positive 2.
	o.topDown = true;
	const Bytes top = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
	const Bytes bottom = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
	int w, h;
	auto px = readArgb(bmp(o, {top, bottom}), io::FILEFORMAT_BMP, &w, &h);
	EXPECT_EQ(h, 2);
	EXPECT_EQ(px[0], 0xFF030201u);
	EXPECT_EQ(px[3], 0xFF605040u);
}

TEST(BmpReader, ThirtyTwoAndSixteenBit)
{
	BmpOptions o;
	o.bits = 32;
	o.width = 1;
	o.height = 1;
	auto px = readArgb(bmp(o, {{0x11, 0x22, 0x33, 0x44}}), io::FILEFORMAT_BMP);
	EXPECT_EQ(px[0], 0xFF332211u);	// X8R8G8B8: the fourth byte is ignored
	o.bits = 16;
	// The bytes form 0x7C00, red 31 in bits 10 to 14. Widening shifts 31 left by 3, which gives
	// 0xF8 and not 0xFF.
	MemoryStream in(bmp(o, {{0x00, 0x7C}}));
	img::ImageReader r(&in, io::FILEFORMAT_BMP);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::R5G5B5);
	uint32_t out;
	r.readSurface(&out, 4, 1, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(out, 0xFFF80000u);
}

TEST(BmpReader, EightBitPalette)
{
	BmpOptions o;
	o.bits = 8;
	o.width = 3;
	o.height = 1;
	// Only three colours are given, but bmp() writes all 256 entries, so index 255 is a valid
	// black one.
	MemoryStream in(bmp(o, {{0, 2, 255}}, {0x000000, 0x111111, 0xAABBCC}));
	img::ImageReader r(&in, io::FILEFORMAT_BMP);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::P8);
	EXPECT_EQ(r.paletteFormat(), gr::SurfaceFormat::X8B8G8R8);
	// entries in red, green, blue order; the reserved byte is kept
	EXPECT_EQ(r.paletteData()[8], 0xAA);
	// Entry 2 starts at byte 2 * 4 = 8. The file holds it as CC BB AA 77 and the reader swaps blue
	// and red.
	EXPECT_EQ(r.paletteData()[10], 0xCC);
	EXPECT_EQ(r.paletteData()[11], 0x77);
	uint32_t px[3];
	r.readSurface(px, 12, 3, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(px[0], 0xFF000000u);
	// The reserved 0x77 must not turn into alpha; the pixel comes out opaque.
	EXPECT_EQ(px[1], 0xFFAABBCCu);
	EXPECT_EQ(px[2], 0xFF000000u);	// 256 entries were read, the rest zero
}

TEST(BmpReader, CoreHeader)
{
	BmpOptions o;
	// The 12-byte header has 16-bit sizes and 3-byte palette entries, so a reader assuming 4 bytes
	// per entry would pick up the wrong colour for index 1.
	o.infoSize = 12;
	o.bits = 8;
	o.width = 1;
	o.height = 1;
	auto px = readArgb(bmp(o, {{1}}, {0, 0x123456}), io::FILEFORMAT_BMP);
	EXPECT_EQ(px[0], 0xFF123456u);
	// Four bits are accepted with the 40-byte header but refused with this one.
	o.bits = 4;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, invalid bits per pixel (4)");
}

TEST(BmpReader, FourBitOddWidths)
{
	// 9 pixels: 8-byte rows in the file, 5 bytes per row in a P4 surface
	BmpOptions o;
	o.bits = 4;
	o.width = 9;
	o.height = 2;
	std::vector<uint32_t> pal(16);
	// Index i becomes the grey level i * 16, so a pixel value tells its index: 0x80 is index 8.
	for (int i = 0; i < 16; ++i)
		pal[i] = 0x010101u * uint32_t(i * 16);
	// The high nibble is the left pixel. The ninth pixel is the high nibble of the last byte, here
	// 8, and the low nibble is unused.
	const Bytes row0 = {0x01, 0x23, 0x45, 0x67, 0x80};
	const Bytes row1 = {0xFE, 0xDC, 0xBA, 0x98, 0x70};
	const Bytes file = bmp(o, {row0, row1}, pal);
	{
		MemoryStream in(file);
		img::ImageReader r(&in, io::FILEFORMAT_BMP);
		const int pitch = gr::SurfaceFormat(gr::SurfaceFormat::P4).getMemoryUsage(9, 1);
		ASSERT_EQ(pitch, 5);
		std::unique_ptr<uint8_t[]> p4(new uint8_t[size_t(pitch) * 2]);
		r.readSurface(p4.get(), pitch, 9, 2, gr::SurfaceFormat::P4, nullptr, gr::SurfaceFormat());
		EXPECT_EQ(0, memcmp(p4.get(), row0.data(), 5));
		EXPECT_EQ(0, memcmp(p4.get() + 5, row1.data(), 5));
	}
	auto px = readArgb(file, io::FILEFORMAT_BMP);
	EXPECT_EQ(px[0], 0xFF000000u);
	EXPECT_EQ(px[8], 0xFF808080u);
	EXPECT_EQ(px[9], 0xFFF0F0F0u);
	EXPECT_EQ(px[17], 0xFF707070u);

	// one pixel: 4-byte rows
	o.width = 1;
	// One 4-bit pixel still takes (4 + 31) / 32 * 4 = 4 bytes per row, so the second row starts at
	// byte 4.
	o.height = 2;
	px = readArgb(bmp(o, {{0x30}, {0x50}}, pal), io::FILEFORMAT_BMP);
	EXPECT_EQ(px[0], 0xFF303030u);
	EXPECT_EQ(px[1], 0xFF505050u);
}

TEST(BmpReader, ColorsUsed)
{
	BmpOptions o;
	o.bits = 4;
	o.colorsUsed = 2;
	o.width = 2;
	o.height = 1;
	// The file holds just two palette entries, so the reader must take its count from the header
	// and not assume 16. Byte 0x10 selects entry 1, then entry 0.
	auto px = readArgb(bmp(o, {{0x10}}, {0x0000FF, 0x00FF00}), io::FILEFORMAT_BMP);
	EXPECT_EQ(px[0], 0xFF00FF00u);
	EXPECT_EQ(px[1], 0xFF0000FFu);
	o.colorsUsed = 300;
	// Keeps bmp() from writing 300 entries; the count alone must cause the refusal.
	o.paletteEntries = 0;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, invalid no of used colors (300)");
}

TEST(BmpReader, HeaderErrors)
{
	BmpOptions o;
	o.id = 0x4D43;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, id invalid");
	// Options are reset between cases so that each file has a single fault and the message can
	// only come from that one.
	o = BmpOptions();
	o.infoSize = 108;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, header wrong size");
	// bmp() still writes 40 header bytes here; only the declared size is 8.
	o.infoSize = 8;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, header wrong size");
	// This size passes the size check, and then compression 0 is what gets refused.
	o.infoSize = 52;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, invalid compression (0)");
	o = BmpOptions();
	o.bits = 1;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, invalid bits per pixel (1)");
	o = BmpOptions();
	o.planes = 2;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, invalid planes (2)");
	o = BmpOptions();
	o.compression = 1;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, invalid compression (1)");
	Bytes shortFile = {'B', 'M', 0, 0};
	EXPECT_EQ(messageOf<io::IOException>([&] { MemoryStream in(shortFile); img::ImageReader r(&in, io::FILEFORMAT_BMP); }),
		"Failed to read 14 bytes from mem");
}

TEST(BmpReader, PixelOffsets)
{
	BmpOptions o;
	o.width = 1;
	o.height = 1;
	// The gap is filled with 0xEE, so a reader that ignored the offset would return 0xFFEEEEEE.
	o.dataOffset = 14 + 40 + 5;	// five bytes of gap
	auto px = readArgb(bmp(o, {{1, 2, 3}}), io::FILEFORMAT_BMP);
	EXPECT_EQ(px[0], 0xFF030201u);
	// an offset inside the headers does not seek backwards
	o.dataOffset = 2;
	// bmp() adds no filler for a small offset, so the pixels still follow the headers directly at
	// byte 54.
	px = readArgb(bmp(o, {{1, 2, 3}}), io::FILEFORMAT_BMP);
	EXPECT_EQ(px[0], 0xFF030201u);
}

TEST(BmpReader, AbsurdSizesAreRefused)
{
	BmpOptions o;
	o.bits = 32;
	o.width = 65535;
	o.height = 65535;
	Bytes f = bmp(BmpOptions(), {Bytes(8), Bytes(8)});
	// patch the size fields of a small file
	f[18] = 0xFF; f[19] = 0xFF; f[22] = 0xFF; f[23] = 0xFF; f[28] = 32;
	// 65535 * 65535 * 4 is 17179344900 bytes, beyond 32 bits. The size limit must be tested before
	// the data length, or the message would be about missing data instead.
	EXPECT_EQ(messageOf<io::DataCorruptedException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_BMP); }),
		"Image size 65535x65535 of mem is too large");
}

TEST(BmpReader, TruncatedPixels)
{
	BmpOptions o;
	// Two 6-byte rows are padded to 8 each, 16 bytes in all. Cutting 3 leaves 13, so the second
	// row finds only 5 of its 8 bytes.
	Bytes f = bmp(o, {Bytes(6), Bytes(6)});
	f.resize(f.size() - 3);
	// on a stream that cannot tell its length the last row's read fails
	EXPECT_EQ(messageOf<io::IOException>([&] { readArgb(f, io::FILEFORMAT_BMP, nullptr, nullptr, false); }), "Failed to read 8 bytes from mem");
	// one that can refuses the header before any pixel is read
	EXPECT_EQ(messageOf<io::DataCorruptedException>([&] { readArgb(f, io::FILEFORMAT_BMP); }),
		"Image data of mem is shorter than its header declares (16 bytes, 13 available)");
}

TEST(ImageReader, UnsupportedFormatsAndEmptyReader)
{
	Bytes f = {0xFF, 0xD8, 0xFF, 0xE0};
	EXPECT_EQ(messageOf<io::IOException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_JPG); }),
		"Unsupported image file format while reading mem");
	// A reader without a stream still reports one mip level; surfaces() being 0 is what shows that
	// it holds no image.
	img::ImageReader empty;
	EXPECT_EQ(empty.surfaceWidth(), 0);
	EXPECT_EQ(empty.mipLevels(), 1);
	EXPECT_EQ(empty.surfaces(), 0);
	EXPECT_EQ(empty.format(), gr::SurfaceFormat::UNKNOWN);
	EXPECT_FALSE(empty.cubeMap());
}

TEST(ImageReader, HelperFunctions)
{
	const uint8_t b[6] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
	EXPECT_EQ(img::ImageReader::getUInt16LE(b, 0), 0x1234);
	EXPECT_EQ(img::ImageReader::getUInt32LE(b, 2), 0x12345678u);
	// Two 3-byte entries use six of the seven bytes, which leaves one and makes the later 4-byte
	// read fail.
	MemoryStream in(Bytes{1, 2, 3, 4, 5, 6, 7});
	uint8_t pal[12];
	// The fill value shows that the fourth byte of an entry is really written as 0. Entries are
	// stored 4 bytes apart, so the second begins at pal[4].
	memset(pal, 0xAA, sizeof(pal));
	img::ImageReader::readColorMap(&in, 3, 2, pal);
	EXPECT_EQ(pal[0], 3);
	EXPECT_EQ(pal[1], 2);
	EXPECT_EQ(pal[2], 1);
	EXPECT_EQ(pal[3], 0);	// missing bytes are 0
	EXPECT_EQ(pal[4], 6);
	EXPECT_EQ(messageOf<io::IOException>([&] { img::ImageReader::readColorMap(&in, 4, 1, pal); }), "Failed to read 4 bytes from mem");
}

TEST(BmpReader, LargeNumbersInMessagesAreWhole)
{
	BmpOptions o;
	o.bits = 8;
	o.colorsUsed = 305402420;
	// Without this bmp() would write over 1.2 GB of palette for the declared count.
	o.paletteEntries = 0;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, invalid no of used colors (305402420)");
	o = BmpOptions();
	// Must be printed as unsigned; a signed conversion would show -1.
	o.compression = 0xFFFFFFFFu;
	EXPECT_EQ(bmpError(o), "BMP mem header corrupted, invalid compression (4294967295)");
}

TEST(BmpReader, SizesTheDataCannotHoldAreRefused)
{
	BmpOptions o;
	o.width = 0;
	EXPECT_EQ(bmpError(o, {Bytes(), Bytes()}), "BMP mem header corrupted, invalid size (0x2)");
	o = BmpOptions();
	o.height = 0;
	EXPECT_EQ(bmpError(o, {}), "BMP mem header corrupted, invalid size (2x0)");
	o.infoSize = 12;
	EXPECT_EQ(bmpError(o, {}), "BMP mem header corrupted, invalid size (2x0)");
	// a small file declaring 20000x10000 pixels of 24 bits
	o = BmpOptions();
	Bytes f = bmp(o, {Bytes(8), Bytes(8)});
	// Sizes are little-endian at bytes 18 and 22: 0x4E20 is 20000 and 0x2710 is 10000. At 3 bytes
	// per pixel that makes 600000000 bytes.
	f[18] = 0x20; f[19] = 0x4E; f[22] = 0x10; f[23] = 0x27;
	EXPECT_EQ(messageOf<io::DataCorruptedException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_BMP); }),
		"Image data of mem is shorter than its header declares (600000000 bytes, 16 available)");
	// a pixel offset past the end of the file
	o = BmpOptions();
	o.dataOffset = 1000;
	f = bmp(o, {Bytes(8), Bytes(8)});
	// bmp() filled the gap up to byte 1000, so the file is cut to put the offset past its end. The
	// available count must then be 0, not 100 - 1000.
	f.resize(100);
	EXPECT_EQ(messageOf<io::DataCorruptedException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_BMP); }),
		"Image data of mem is shorter than its header declares (16 bytes, 0 available)");
}
