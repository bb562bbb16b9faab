/*
 * Pins down how gr::SurfaceFormat describes pixel layouts and converts between them. The first
 * tests check the table of formats: names, numbers, bits, channel masks and memory sizes. The
 * others push small hand-made pixels or compressed blocks through copyPixels, getPixel and the
 * block decoders and compare the results with worked values. Channels are indexed red, green,
 * blue, alpha from 0 to 3, and most expected colours are packed A8R8G8B8 numbers. Those numbers
 * are moved to and from bytes directly, so the expected values assume a little-endian machine.
 */
#include <gr/SurfaceFormat.h>
#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

using gr::SurfaceFormat;

namespace
{

// Converts one pixel held in the low bytes of value and returns the result the same way. No
// palettes are passed, so it suits formats without one. A destination with less than 8 bits per
// pixel, or with 0 as DXT1 has, gets a mask of 0 and returns 0 whatever was written.
uint32_t convert1(SurfaceFormat dst, SurfaceFormat src, uint32_t value)
{
	// 16 bytes hold the widest pixel in the table, 128 bits; value fills the first 4 and the
	// others stay 0.
	uint8_t in[16] = {0};
	uint8_t out[16] = {0};
	memcpy(in, &value, 4);
	dst.copyPixels(out, SurfaceFormat(), nullptr, src, in, SurfaceFormat(), nullptr, 1);
	uint32_t r = 0;
	memcpy(&r, out, 4);
	const int bytes = dst.bitsPerPixel() / 8;
	// A 2-byte format keeps the bits of 0xFFFF. Four bytes must skip the mask, because shifting a
	// 32-bit value by 32 is undefined.
	if (bytes < 4)
		r &= (1u << (bytes * 8)) - 1;
	return r;
}

} // namespace

TEST(SurfaceFormat, NamesRoundTripAndAreCaseSensitive)
{
	// Starts at 1 because number 0 is UNKNOWN, whose name the constructor refuses with an
	// exception.
	for (int i = 1; i < SurfaceFormat::SURFACEFORMAT_COUNT; ++i)
	{
		// The braces matter: with round brackets this line would declare a function taking a
		// parameter named i.
		SurfaceFormat f{SurfaceFormat::SurfaceFormatType(i)};
		EXPECT_EQ(SurfaceFormat(f.toString()).type(), f.type()) << f.toString();
	}
	EXPECT_EQ(SurfaceFormat("A8R8G8B8").type(), 3);
	EXPECT_STREQ(SurfaceFormat().toString(), "UNKNOWN");
	EXPECT_STREQ(SurfaceFormat(SurfaceFormat::D24S8).toString(), "D24S8");
}

TEST(SurfaceFormat, TableOrderAndBits)
{
	// the numbers are stored in NTX files
	const int bits[SurfaceFormat::SURFACEFORMAT_COUNT] = {
		0, 24, 24, 32, 32, 32, 32, 16, 16, 32, 4, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 8, 8, 8, 16, 16,
		0, 0, 0, 2, 2, 4, 4, 4, 16, 32, 64, 32, 64, 128, 32, 24, 16, 32};
	// The array index is the format number, so moving or inserting a row in the enum fails here.
	// DXT1 and DXT5 also have 0 bits, so a size of 0 does not by itself mean UNKNOWN.
	for (int i = 0; i < SurfaceFormat::SURFACEFORMAT_COUNT; ++i)
		EXPECT_EQ(SurfaceFormat(SurfaceFormat::SurfaceFormatType(i)).bitsPerPixel(), bits[i]) << i;
	EXPECT_EQ(SurfaceFormat::ETC1_RGB_4BPP, 33);
	EXPECT_EQ(SurfaceFormat::D24S8, 43);
	// Mask positions follow the order in the name, last channel lowest: red of R6G6B6 sits above
	// two 6-bit channels, in bits 12 to 17, and green of A8R3G2B3 sits above 3 blue bits, giving
	// 0x18.
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::R6G6B6).getChannelMask(0), 0x0003F000u);
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::R5G5B5A1).getChannelMask(3), 0x0001u);
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::A8R3G2B3).getChannelMask(1), 0x18u);
	// a number outside the table is UNKNOWN
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::SurfaceFormatType(44)).type(), SurfaceFormat::UNKNOWN);
}

TEST(SurfaceFormat, UnknownNamesThrow)
{
	// "UNKNOWN" is what toString gives for a default format, yet it is not accepted back. The
	// lower-case name fails because matching is case-sensitive.
	const char* names[] = {"UNKNOWN", "a8r8g8b8", "", "RGBA"};
	for (const char* name : names)
	{
		try
		{
			// If no exception comes, FAIL records the name and leaves the test, so the names after
			// it are not tried.
			SurfaceFormat f(name);
			FAIL() << name;
		}
		catch (const gr::GraphicsException& e)
		{
			EXPECT_EQ(e.getMessage().format(), lang::String("Unknown surface format: ") + name);
		}
	}
}

TEST(SurfaceFormat, MaskConstructorTakesLastMatchingRow)
{
	// Several rows can share a bit count and have no masks, and the last one wins: 4 bits without
	// masks gives ETC1_RGB_4BPP, and 32 gives D24S8. A new row at the end with the same values
	// would change these answers. Masks that match no row give UNKNOWN, without the exception an
	// unknown name causes.
	struct { int bits; uint32_t r, g, b, a; SurfaceFormat::SurfaceFormatType t; } cases[] = {
		{0, 0, 0, 0, 0, SurfaceFormat::DXT5},
		{4, 0, 0, 0, 0, SurfaceFormat::ETC1_RGB_4BPP},
		{16, 0, 0, 0, 0, SurfaceFormat::D16},
		{32, 0, 0, 0, 0, SurfaceFormat::D24S8},
		{32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, SurfaceFormat::A8R8G8B8},
		{16, 0xF800, 0x07E0, 0x001F, 0, SurfaceFormat::R5G6B5},
		{16, 1, 2, 3, 4, SurfaceFormat::UNKNOWN},
	};
	for (auto& c : cases)
		EXPECT_EQ(SurfaceFormat(c.bits, c.r, c.g, c.b, c.a).type(), c.t);
}

TEST(SurfaceFormat, Queries)
{
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::R8G8B8).bitsPerPixel(), 24);
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::DXT1).bitsPerPixel(), 0);
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::A32B32G32R32F).bitsPerPixel(), 128);
	// Compressed formats have no channel masks (DXT5 reports 0 for red), so hasAlpha cannot be
	// answered from the alpha mask alone.
	EXPECT_TRUE(SurfaceFormat(SurfaceFormat::DXT1).hasAlpha());
	EXPECT_TRUE(SurfaceFormat(SurfaceFormat::RGBA_PVRTC_GL_4BPP).hasAlpha());
	EXPECT_FALSE(SurfaceFormat(SurfaceFormat::RGB_PVRTC_GL_4BPP).hasAlpha());
	EXPECT_FALSE(SurfaceFormat(SurfaceFormat::ETC1_RGB_4BPP).hasAlpha());
	EXPECT_TRUE(SurfaceFormat(SurfaceFormat::A8).hasAlpha());
	EXPECT_FALSE(SurfaceFormat(SurfaceFormat::X8R8G8B8).hasAlpha());
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::R5G6B5).getChannelMask(1), 0x07E0u);
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::R5G6B5).getChannelBitCount(1), 6);
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::A8L8).getChannelBitCount(3), 8);
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::DXT5).getChannelMask(0), 0u);
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::P8).paletteEntries(), 256);
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::P4).paletteEntries(), 16);
	// L8 has 8 bits like P8 but no palette, so the bit count does not decide the number of
	// entries.
	EXPECT_EQ(SurfaceFormat(SurfaceFormat::L8).paletteEntries(), 0);
	EXPECT_TRUE(SurfaceFormat(SurfaceFormat::A8) == SurfaceFormat::A8);
	EXPECT_TRUE(SurfaceFormat(SurfaceFormat::A8) != SurfaceFormat::L8);
}

TEST(SurfaceFormat, MemoryUsage)
{
	// Block formats round both sides up to whole blocks: DXT1 at 5x9 is 2 by 3 blocks of 8 bytes,
	// 48 in all. The PVRTC formats have a floor of 32 bytes, which 16x16 at 4 bits passes with
	// 128. P4 rounds each row by itself, so 9x2 takes 2 rows of 5 bytes.
	struct { SurfaceFormat::SurfaceFormatType t; int w, h, bytes; } cases[] = {
		{SurfaceFormat::DXT1, 1, 1, 8},
		{SurfaceFormat::DXT1, 5, 9, 2 * 3 * 8},
		{SurfaceFormat::DXT5, 1, 1, 16},
		{SurfaceFormat::DXT3, 8, 4, 32},
		{SurfaceFormat::RGB_PVRTC_GL_2BPP, 1, 1, 32},
		{SurfaceFormat::RGBA_PVRTC_GL_2BPP, 1, 1, 32},
		{SurfaceFormat::RGB_PVRTC_GL_4BPP, 1, 1, 32},
		{SurfaceFormat::RGBA_PVRTC_GL_4BPP, 1, 1, 32},
		{SurfaceFormat::RGBA_PVRTC_GL_4BPP, 16, 16, 128},
		{SurfaceFormat::ETC1_RGB_4BPP, 1, 1, 8},
		{SurfaceFormat::ETC1_RGB_4BPP, 8, 8, 32},
		// whole blocks for sizes that are not a multiple of 4
		{SurfaceFormat::ETC1_RGB_4BPP, 6, 6, 32},
		{SurfaceFormat::A8R8G8B8, 3, 5, 60},
		{SurfaceFormat::R8G8B8, 3, 1, 9},
		{SurfaceFormat::A16B16G16R16F, 2, 2, 32},
		// 4-bit rows round up to whole bytes, as the readers store them
		{SurfaceFormat::P4, 3, 1, 2},
		{SurfaceFormat::P4, 4, 1, 2},
		{SurfaceFormat::P4, 9, 2, 10},
		{SurfaceFormat::UNKNOWN, 10, 10, 0},
	};
	for (auto& c : cases)
		EXPECT_EQ(SurfaceFormat(c.t).getMemoryUsage(c.w, c.h), c.bytes) << SurfaceFormat(c.t).toString() << " " << c.w << "x" << c.h;
}

TEST(SurfaceFormat, IntegerConversions)
{
	// Widening shifts without repeating high bits, so white in R5G6B5 becomes F8, FC, F8 and not
	// FF. Narrowing drops low bits: 0x8040C0F0 keeps the top nibbles 8, 4, C and F. Channels the
	// source lacks are filled with ones, which is why A8 to A8R8G8B8 gives white with the alpha
	// kept.
	struct { SurfaceFormat::SurfaceFormatType dst, src; uint32_t in, out; } cases[] = {
		// narrow channels are shifted up; alpha filled because the source has none
		{SurfaceFormat::A8R8G8B8, SurfaceFormat::R5G6B5, 0xFFFF, 0xFFF8FCF8},
		{SurfaceFormat::X8R8G8B8, SurfaceFormat::R8G8B8, 0x123456, 0xFF123456},
		// L8 keeps the blue value (overlapping masks written red, green, blue)
		{SurfaceFormat::L8, SurfaceFormat::R8G8B8, 0x112233, 0x33},
		{SurfaceFormat::A8R8G8B8, SurfaceFormat::L8, 0x80, 0xFF808080},
		{SurfaceFormat::A8B8G8R8, SurfaceFormat::A8R8G8B8, 0x80112233, 0x80332211},
		{SurfaceFormat::R5G6B5, SurfaceFormat::A8R8G8B8, 0xFFFFFFFF, 0xFFFF},
		{SurfaceFormat::A4R4G4B4, SurfaceFormat::A8R8G8B8, 0x8040C0F0, 0x84CF},
		{SurfaceFormat::A8R8G8B8, SurfaceFormat::A1R5G5B5, 0x8000 | (31 << 10), 0x80F80000},
		{SurfaceFormat::A8, SurfaceFormat::A8R8G8B8, 0x7F000000, 0x7F},
		{SurfaceFormat::A8R8G8B8, SurfaceFormat::A8, 0x40, 0x40FFFFFF},
		{SurfaceFormat::B8G8R8, SurfaceFormat::R8G8B8, 0x010203, 0x030201},
	};
	for (auto& c : cases)
		EXPECT_EQ(convert1(c.dst, c.src, c.in), c.out) << SurfaceFormat(c.dst).toString() << " <- " << SurfaceFormat(c.src).toString();
}

TEST(SurfaceFormat, EqualFormatsCopyBytesEvenBetweenPalettes)
{
	// Equal formats take the plain copy path and the palettes are not consulted. The indices 7,
	// 200 and 13 keep their numbers, so the colour they stand for can change when the two palettes
	// differ.
	const uint8_t src[3] = {7, 200, 13};
	uint8_t dst[3] = {0};
	const uint32_t palA[256] = {0};
	const uint32_t palB[256] = {0xFFFFFFFF};
	SurfaceFormat(SurfaceFormat::P8).copyPixels(dst, SurfaceFormat::A8R8G8B8, palB, SurfaceFormat::P8, src, SurfaceFormat::A8R8G8B8, palA, 3);
	EXPECT_EQ(0, memcmp(src, dst, 3));
}

TEST(SurfaceFormat, CompressedFormatsAreNeverConverted)
{
	// The overload that copies a run of pixels leaves the destination untouched when either side
	// is DXT1. Decoding goes through the overload with pitches, width and height. The non-zero
	// pattern makes a stray copy visible against the zeroed destination.
	uint8_t src[16];
	memset(src, 0x5A, sizeof(src));
	uint8_t dst[16] = {0};
	SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(dst, SurfaceFormat(), nullptr, SurfaceFormat::DXT1, src, SurfaceFormat(), nullptr, 4);
	SurfaceFormat(SurfaceFormat::DXT1).copyPixels(dst, SurfaceFormat(), nullptr, SurfaceFormat::A8R8G8B8, src, SurfaceFormat(), nullptr, 4);
	for (uint8_t b : dst)
		EXPECT_EQ(b, 0);
}

TEST(SurfaceFormat, P4NibbleOrder)
{
	const uint32_t pal[16] = {0xFF000000, 0xFF111111, 0xFF222222, 0xFF333333};
	// reading: the high nibble is pixel 0
	const uint8_t in[1] = {0x13};
	// Byte 0x13 splits into index 1 and then index 3, looked up in the palette.
	uint32_t out[2] = {0, 0};
	SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(out, SurfaceFormat(), nullptr, SurfaceFormat::P4, in, SurfaceFormat::A8R8G8B8, pal, 2);
	EXPECT_EQ(out[0], 0xFF111111u);
	EXPECT_EQ(out[1], 0xFF333333u);
	// writing: pixel 0 goes to the low nibble
	const uint32_t px[3] = {0xFF222222, 0xFF111111, 0xFF333333};
	// The pixels match entries 2, 1 and 3 exactly, so the first byte is 1 << 4 | 2 = 0x12. The odd
	// third pixel fills the low nibble of the next byte and the high nibble is 0.
	uint8_t packed[2] = {0, 0};
	SurfaceFormat(SurfaceFormat::P4).copyPixels(packed, SurfaceFormat::A8R8G8B8, pal, SurfaceFormat::A8R8G8B8, px, SurfaceFormat(), nullptr, 3);
	EXPECT_EQ(packed[0], 0x12);
	EXPECT_EQ(packed[1], 0x03);
}

TEST(SurfaceFormat, NearestPaletteEntryPrefersExactThenLowerIndex)
{
	uint32_t pal[256];
	// All 256 entries need a value because the search may pick any of them. The blacks from index
	// 3 up are duplicates of entry 0 and must lose to it.
	for (int i = 0; i < 256; ++i)
		pal[i] = 0xFF000000;	// every further entry black
	pal[0] = 0xFF000000;
	pal[1] = 0xFF101010;
	pal[2] = 0xFF202020;
	const uint32_t px[4] = {0xFF101010, 0xFF080808, 0xFF1A1A1A, 0xFF202020};
	// Starting at 9 shows an index that was not written. Level 0x08 is 8 away from both 0x00 and
	// 0x10, a tie; 0x1A is 6 from 0x20 and 10 from 0x10.
	uint8_t idx[4] = {9, 9, 9, 9};
	SurfaceFormat(SurfaceFormat::P8).copyPixels(idx, SurfaceFormat::A8R8G8B8, pal, SurfaceFormat::A8R8G8B8, px, SurfaceFormat(), nullptr, 4);
	EXPECT_EQ(idx[0], 1);	// exact
	EXPECT_EQ(idx[1], 0);	// tie between 0 and 1: lower index
	EXPECT_EQ(idx[2], 2);	// nearer to 0x20
	EXPECT_EQ(idx[3], 2);
}

TEST(SurfaceFormat, HalfFloatRounding)
{
	// Exact halves round away from zero, not to even: 1 + 2^-11 lies midway between 0x3C00 and
	// 0x3C01 and goes up. At the top of the range the step is 32, so 65520 is the midpoint above
	// 65504 and becomes infinity, while 65519 still gives 0x7BFF.
	struct { float f; uint16_t h; } cases[] = {
		{0.f, 0x0000},
		{-0.f, 0x8000},
		{1.f, 0x3C00},
		{-2.f, 0xC000},
		{65504.f, 0x7BFF},
		{65519.f, 0x7BFF},
		{65520.f, 0x7C00},
		{1e10f, 0x7C00},
		{-INFINITY, 0xFC00},
		{ldexpf(1.f, -25), 0x0001},				// below half the smallest subnormal: away from zero
		{ldexpf(1.f, -26), 0x0000},				// below 2^-25
		{ldexpf(1.f, -24), 0x0001},
		{ldexpf(1.f, -14), 0x0400},
		{1.f + ldexpf(1.f, -11), 0x3C01},			// a dropped half goes away from zero
		{-(1.f + ldexpf(1.f, -11)), 0xBC01},
		{1.f + ldexpf(1.f, -12), 0x3C00},
	};
	for (auto& c : cases)
		EXPECT_EQ(gr::floatToHalf(c.f), c.h) << c.f;
	// NaN compares unequal to itself, so the round trip is checked with isnan and no fixed bit
	// pattern is required.
	EXPECT_TRUE(isnan(gr::halfToFloat(gr::floatToHalf(NAN))));
	EXPECT_EQ(gr::halfToFloat(0x0001), ldexpf(1.f, -24));
	EXPECT_EQ(gr::halfToFloat(0x03FF), ldexpf(1023.f, -24));
	EXPECT_EQ(gr::halfToFloat(0x7BFF), 65504.f);
	EXPECT_TRUE(isinf(gr::halfToFloat(0xFC00)));
	// Walks every non-negative finite half, subnormals included. ASSERT stops at the first
	// mismatch instead of reporting thousands.
	for (int h = 0; h < 0x7C00; ++h)
		ASSERT_EQ(gr::floatToHalf(gr::halfToFloat(uint16_t(h))), h);
}

TEST(SurfaceFormat, FloatConversions)
{
	// integer to half: channel x 1/255; missing alpha of the source is 0.0
	const uint32_t px = 0xFF80FF00;
	// Halves come out in the order red, green, blue, alpha, although the packed pixel has alpha in
	// its top byte: h[0] is the 0x80 of red.
	uint16_t h[4] = {0, 0, 0, 0};
	SurfaceFormat(SurfaceFormat::A16B16G16R16F).copyPixels(h, SurfaceFormat(), nullptr, SurfaceFormat::A8R8G8B8, &px, SurfaceFormat(), nullptr, 1);
	EXPECT_EQ(h[0], gr::floatToHalf(128 * 0.003921569f));
	EXPECT_EQ(h[1], 0x3C00);
	EXPECT_EQ(h[2], 0x0000);
	EXPECT_EQ(h[3], 0x3C00);
	const uint8_t rgb[3] = {0, 0, 0};
	// Starts at 9 so that the 0 in alpha proves a write. An integer source without alpha gives 0
	// in a float destination, where an integer destination would get 0xFF.
	float f[4] = {9, 9, 9, 9};
	SurfaceFormat(SurfaceFormat::A32B32G32R32F).copyPixels(f, SurfaceFormat(), nullptr, SurfaceFormat::R8G8B8, rgb, SurfaceFormat(), nullptr, 1);
	EXPECT_EQ(f[3], 0.f);

	// float to integer: clamped, truncated; missing channels 0 and alpha 1
	const float rf[1] = {0.5f};
	// 0.5 * 255 = 127.5 is cut to 0x7F.
	uint32_t out = 0;
	SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(&out, SurfaceFormat(), nullptr, SurfaceFormat::R32F, rf, SurfaceFormat(), nullptr, 1);
	EXPECT_EQ(out, 0xFF7F0000u);
	// -1 clamps to 0, 2 clamps to 0xFF, NaN becomes 0, and 0.25 * 255 = 63.75 is cut to 0x3F.
	const float rgba[4] = {-1.f, 2.f, NAN, 0.25f};
	SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(&out, SurfaceFormat(), nullptr, SurfaceFormat::A32B32G32R32F, rgba, SurfaceFormat(), nullptr, 1);
	EXPECT_EQ(out, 0x3F00FF00u);

	// float to float
	const uint16_t hin[2] = {0x3C00, 0x3800};
	float fo[4] = {9, 9, 9, 9};
	SurfaceFormat(SurfaceFormat::A32B32G32R32F).copyPixels(fo, SurfaceFormat(), nullptr, SurfaceFormat::G16R16F, hin, SurfaceFormat(), nullptr, 1);
	EXPECT_EQ(fo[0], 1.f);
	EXPECT_EQ(fo[1], .5f);
	EXPECT_EQ(fo[2], 0.f);
	EXPECT_EQ(fo[3], 1.f);
}

TEST(SurfaceFormat, Dxt1BlocksByHand)
{
	// The end colours are 5:6:5 values stored low byte first, and their order as numbers picks the
	// block mode. The decoder expands 31 to a full 0xFF, unlike the integer conversions, which
	// give 0xF8.
	gr::DXTColBlock b;
	// colour 0 red > colour 1 blue: four-colour block
	b.col0[0] = 0x00; b.col0[1] = 0xF8;
	b.col1[0] = 0x1F; b.col1[1] = 0x00;
	uint32_t c[4];
	gr::getBlockColorsA8R8G8B8(&b, c);
	EXPECT_EQ(c[0], 0xFFFF0000u);
	EXPECT_EQ(c[1], 0xFF0000FFu);
	EXPECT_EQ(c[2], 0xFFAA0055u);
	EXPECT_EQ(c[3], 0xFF5500AAu);
	// colour 0 not greater: the average and transparent black
	std::swap(b.col0[0], b.col1[0]);
	std::swap(b.col0[1], b.col1[1]);
	gr::getBlockColorsA8R8G8B8(&b, c);
	EXPECT_EQ(c[2], 0xFF7F007Fu);
	EXPECT_EQ(c[3], 0x00000000u);

	// a 4x4 DXT1 surface decoded through copyPixels
	const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0x00, 0xFF};
	// Each index byte is one row, lowest two bits leftmost: 0xE4 reads as 0, 1, 2, 3. Row 2 is all
	// index 0 and row 3 all index 3, which out[8] and out[15] check.
	uint32_t out[16];
	// The source pitch counts a row of blocks, here one block of 8 bytes, while the destination
	// pitch counts a row of 4 pixels.
	SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(out, 16, SurfaceFormat(), nullptr, SurfaceFormat::DXT1, block, 8, SurfaceFormat(), nullptr, 4, 4);
	EXPECT_EQ(out[0], 0xFFFF0000u);
	EXPECT_EQ(out[1], 0xFF0000FFu);
	EXPECT_EQ(out[2], 0xFFAA0055u);
	EXPECT_EQ(out[3], 0xFF5500AAu);
	EXPECT_EQ(out[8], 0xFFFF0000u);
	EXPECT_EQ(out[15], 0xFF5500AAu);
	float rgba[4];
	SurfaceFormat(SurfaceFormat::DXT1).getPixel(2, 0, block, 8, SurfaceFormat(), nullptr, rgba);
	EXPECT_FLOAT_EQ(rgba[0], 170 / 255.f);
	EXPECT_FLOAT_EQ(rgba[2], 85 / 255.f);
	EXPECT_FLOAT_EQ(rgba[3], 1.f);
}

TEST(SurfaceFormat, Dxt3And5ByHand)
{
	// DXT5: alphas 255 and 0 (eight-alpha mode), indices 0, 1, 2, 7 on row 0
	const uint8_t b5[16] = {255, 0, 0x88, 0x0E, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
	// The index bytes form 0x0E88, read 3 bits at a time from the bottom: 0, 1, 2, 7. The colour
	// half is white with all indices 0, so just the alpha changes.
	EXPECT_EQ(gr::getPixelDXT5(b5, 16, 0, 0), 0xFFFFFFFFu);
	EXPECT_EQ(gr::getPixelDXT5(b5, 16, 1, 0), 0x00FFFFFFu);
	EXPECT_EQ(gr::getPixelDXT5(b5, 16, 2, 0), 0xDBFFFFFFu);	// (6*255 + 3) / 7 = 219
	EXPECT_EQ(gr::getPixelDXT5(b5, 16, 3, 0), 0x24FFFFFFu);	// (255 + 3) / 7 = 36
	// six-alpha mode: indices 2, 6, 7 give 51, 0 and 255
	const uint8_t c5[16] = {0, 255, uint8_t(2 | 6 << 3 | (7 & 3) << 6), uint8_t(7 >> 2), 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
	// The first alpha is not the greater, so index 2 gives (4 * 0 + 255) / 5 = 51 while 6 and 7
	// are fixed at 0 and 255. The third index straddles two bytes.
	EXPECT_EQ(gr::getPixelDXT5(c5, 16, 0, 0) >> 24, 51u);
	EXPECT_EQ(gr::getPixelDXT5(c5, 16, 1, 0) >> 24, 0u);
	EXPECT_EQ(gr::getPixelDXT5(c5, 16, 2, 0) >> 24, 255u);

	// DXT3: explicit 4-bit alphas x 17
	const uint8_t b3[16] = {0x21, 0x00, 0, 0, 0, 0, 0, 0xF0, 0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
	// The low nibble comes first: 0x21 gives alpha 0x11 to pixel 0 and 0x22 to pixel 1, and the
	// high nibble of 0xF0 gives 0xFF to pixel 15.
	uint32_t out[16];
	SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(out, 16, SurfaceFormat(), nullptr, SurfaceFormat::DXT3, b3, 16, SurfaceFormat(), nullptr, 4, 4);
	EXPECT_EQ(out[0], 0x11FF0000u);
	EXPECT_EQ(out[1], 0x22FF0000u);
	EXPECT_EQ(out[2], 0x00FF0000u);
	EXPECT_EQ(out[15], 0xFFFF0000u);
}

TEST(SurfaceFormat, Etc1BlocksByHand)
{
	// individual mode, no flip: left half base 0x88 with table 0, right half 0xFF with table 7;
	// pixel (3, 3) selects modifier -183
	const uint8_t ind[8] = {0x8F, 0x8F, 0x8F, 0x1C, 0x80, 0x00, 0x80, 0x00};
	// Byte 0x1C holds table 0, table 7 and two clear bits for mode and flip. Index 0 adds the
	// small modifier: 0x88 + 2 = 0x8A on the left, and on the right the sum is clamped at 0xFF.
	// Pixel (3, 3) gets 255 - 183 = 72 = 0x48.
	EXPECT_EQ(gr::getPixelETC1(ind, 8, 0, 0), 0xFF8A8A8Au);
	EXPECT_EQ(gr::getPixelETC1(ind, 8, 1, 3), 0xFF8A8A8Au);
	EXPECT_EQ(gr::getPixelETC1(ind, 8, 2, 0), 0xFFFFFFFFu);
	EXPECT_EQ(gr::getPixelETC1(ind, 8, 3, 3), 0xFF484848u);
	// differential mode, flipped: top 16 -> 132 (+2), bottom 15 -> 123 (+2)
	const uint8_t dif[8] = {0x87, 0x87, 0x87, 0x03, 0, 0, 0, 0};
	// 0x87 holds the 5-bit base 16 and a 3-bit difference of -1, so the second half uses 15. The
	// flip bit splits the block into upper and lower rows.
	EXPECT_EQ(gr::getPixelETC1(dif, 8, 3, 1), 0xFF868686u);
	EXPECT_EQ(gr::getPixelETC1(dif, 8, 0, 2), 0xFF7D7D7Du);
}

TEST(SurfaceFormat, Etc1OddSizesStayInsideTheData)
{
	// 6x6: 2x2 blocks, 32 bytes; the last block is a different colour
	const int w = 6, h = 6;
	const int size = SurfaceFormat(SurfaceFormat::ETC1_RGB_4BPP).getMemoryUsage(w, h);
	ASSERT_EQ(size, 32);
	// Exactly 32 bytes are allocated, so there is no slack behind the fourth block.
	uint8_t* data = new uint8_t[size];
	for (int b = 0; b < 4; ++b)
	{
		const uint8_t base = b == 3 ? 0xFF : 0x00;
		uint8_t blk[8] = {base, base, base, 0x00, 0, 0, 0, 0};
		memcpy(data + 8 * b, blk, 8);
	}
	uint32_t out[36];
	// The source pitch is 0, yet the second row of blocks is found: pixel (0, 5) comes from the
	// block at byte 16 and (5, 5) from the one at byte 24.
	SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(out, w * 4, SurfaceFormat(), nullptr, SurfaceFormat::ETC1_RGB_4BPP, data, 0, SurfaceFormat(), nullptr, w, h);
	EXPECT_EQ(out[0], 0xFF020202u);
	EXPECT_EQ(out[5 * 6 + 5], 0xFFFFFFFFu);
	EXPECT_EQ(out[5 * 6 + 0], 0xFF020202u);
	delete[] data;
}

TEST(SurfaceFormat, GetPixel)
{
	const uint16_t px[2] = {0x0000, 0xF800};
	float rgba[4];
	SurfaceFormat(SurfaceFormat::R5G6B5).getPixel(1, 0, px, 4, SurfaceFormat(), nullptr, rgba);
	// The 5-bit red is shifted up, 31 << 3 = 248, so full red does not reach 1. Alpha, which the
	// format lacks, reads as 1.
	EXPECT_FLOAT_EQ(rgba[0], 248 / 255.f);
	EXPECT_FLOAT_EQ(rgba[1], 0.f);
	EXPECT_FLOAT_EQ(rgba[3], 1.f);
	const uint32_t pal[256] = {0, 0x80FF0000};
	const uint8_t idx[1] = {1};
	SurfaceFormat(SurfaceFormat::P8).getPixel(0, 0, idx, 1, SurfaceFormat::A8R8G8B8, pal, rgba);
	EXPECT_FLOAT_EQ(rgba[0], 1.f);
	EXPECT_FLOAT_EQ(rgba[3], 128 / 255.f);
	// PVRTC is not decoded here; all four values are overwritten with 0, including those left by
	// the P8 read before.
	SurfaceFormat(SurfaceFormat::RGB_PVRTC_GL_4BPP).getPixel(0, 0, idx, 1, SurfaceFormat(), nullptr, rgba);
	EXPECT_EQ(rgba[0] + rgba[1] + rgba[2] + rgba[3], 0.f);
}

TEST(SurfaceFormat, RectangleCopyUsesPitches)
{
	// With a source pitch of 4 the second row starts at the byte 4, past the padding. One pixel
	// per row is copied, so dst[0][1] must stay 0.
	const uint8_t src[2][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}};	// R8G8B8 rows with padding
	uint32_t dst[2][3] = {{0}};
	SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(dst, 12, SurfaceFormat(), nullptr, SurfaceFormat::R8G8B8, src, 4, SurfaceFormat(), nullptr, 1, 2);
	EXPECT_EQ(dst[0][0], 0xFF030201u);
	EXPECT_EQ(dst[1][0], 0xFF060504u);
	EXPECT_EQ(dst[0][1], 0u);
}
