/*
 * Checks pixel copies and rectangle fills on one-row arrays small enough to work out by hand. Each
 * bitBlt call takes its blend pair from blend(), then the target's format, data and pitch in
 * bytes, the same three for the source, and last the width and height in pixels. The expected
 * values depend on the format pair as well as the blend pair, so a change to one conversion has to
 * keep that conversion's own rounding. The fill tests pass a colour with alpha in its top byte.
 */
#include <gr/BitBlt.h>
#include <gtest/gtest.h>
#include <string.h>

using gr::SurfaceFormat;

namespace
{

gr::RenderState2D blend(int src, int dst)
{
	// The other members keep their defaults, so a test varies the blend pair alone.
	gr::RenderState2D rs;
	rs.m_srcBlend = src;
	rs.m_dstBlend = dst;
	return rs;
}

} // namespace

TEST(BitBlt, R5G6B5CopyAndAdd)
{
	const uint16_t src[4] = {0x1234, 0xFFFF, 0x0841, 0x0000};
	uint16_t dst[4] = {0, 0x0001, 0x0841, 0x7777};
	gr::bitBlt(blend(1, 5), SurfaceFormat::R5G6B5, dst, 8, SurfaceFormat::R5G6B5, src, 8, 4, 1);
	EXPECT_EQ(0, memcmp(src, dst, 8));
	uint16_t acc[2] = {0xF800, 0x0841};
	const uint16_t add[2] = {0x0800, 0x0841};
	gr::bitBlt(blend(1, 1), SurfaceFormat::R5G6B5, acc, 4, SurfaceFormat::R5G6B5, add, 4, 2, 1);
	EXPECT_EQ(acc[0], 0xF800);	// saturates at 31
	// 0x0841 holds red 1, green 2 and blue 1; added to itself per channel this gives 2, 4 and 2,
	// which is 0x1082.
	EXPECT_EQ(acc[1], 0x1082);
	// unsupported pairs leave the destination unchanged
	uint16_t keep[1] = {0x1111};
	gr::bitBlt(blend(4, 1), SurfaceFormat::R5G6B5, keep, 2, SurfaceFormat::R5G6B5, src, 2, 1, 1);
	EXPECT_EQ(keep[0], 0x1111);
}

TEST(BitBlt, B8G8R8ToR5G6B5)
{
	const uint8_t src[3] = {0xFF, 0x80, 0x08};	// R, G, B
	uint16_t dst[1] = {0};
	gr::bitBlt(blend(1, 0), SurfaceFormat::R5G6B5, dst, 2, SurfaceFormat::B8G8R8, src, 3, 1, 1);
	// Low bits are cut off, not rounded: 0x80 >> 2 is 32 and 0x08 >> 3 is 1.
	EXPECT_EQ(dst[0], (31 << 11) | (32 << 5) | 1);
}

TEST(BitBlt, A8B8G8R8ToR5G6B5Blending)
{
	const uint8_t src[12] = {0xFF, 0xFF, 0xFF, 0x00, 0xF8, 0x00, 0x00, 0xFF, 0x80, 0x80, 0x80, 0x80};
	uint16_t dst[3] = {0x1234, 0x0000, 0xFFFF};
	gr::bitBlt(blend(4, 5), SurfaceFormat::R5G6B5, dst, 6, SurfaceFormat::A8B8G8R8, src, 12, 3, 1);
	EXPECT_EQ(dst[0], 0x1234);	// alpha 0 leaves the pixel
	EXPECT_EQ(dst[1], 31 << 11);	// alpha 255 copies
	// (16 * 128 + 31 * 127) / 256 = 23, (32 * 128 + 63 * 127) / 256 = 47
	EXPECT_EQ(dst[2], (23 << 11) | (47 << 5) | 23);
	uint16_t pm[1] = {0xFFFF};
	gr::bitBlt(blend(1, 5), SurfaceFormat::R5G6B5, pm, 2, SurfaceFormat::A8B8G8R8, src + 8, 4, 1, 1);
	// 16 + 31 * 127 / 256 = 31, 32 + 63 * 127 / 256 = 63
	EXPECT_EQ(pm[0], 0xFFFF);
	uint16_t cp[1] = {0xFFFF};
	gr::bitBlt(blend(1, 0), SurfaceFormat::R5G6B5, cp, 2, SurfaceFormat::A8B8G8R8, src, 4, 1, 1);
	EXPECT_EQ(cp[0], 0xFFFF);	// copy ignores alpha
}

TEST(BitBlt, A8R8G8B8ToA8B8G8R8)
{
	const uint8_t src[8] = {0x30, 0x20, 0x10, 0xFF, 0x00, 0x00, 0xFF, 0x80};	// B, G, R, A
	uint8_t dst[8] = {0, 0, 0, 0, 0x00, 0x00, 0xFF, 0x00};
	gr::bitBlt(blend(4, 5), SurfaceFormat::A8B8G8R8, dst, 8, SurfaceFormat::A8R8G8B8, src, 8, 2, 1);
	EXPECT_EQ(dst[0], 0x10);
	EXPECT_EQ(dst[1], 0x20);
	EXPECT_EQ(dst[2], 0x30);
	EXPECT_EQ(dst[3], 0xFF);
	// Red 255 at alpha 128 over blue 255 gives 128 and 127. This pair divides by 255, where the
	// 16-bit target divides by 256.
	EXPECT_EQ(dst[4], (255 * 128) / 255);
	EXPECT_EQ(dst[6], (255 * 127) / 255);
	EXPECT_EQ(dst[7], 0xFF);
}

TEST(BitBlt, OtherPairsConvertWithoutBlending)
{
	const uint32_t src[1] = {0x00123456};
	uint8_t dst[3] = {0};
	// The source alpha is 0, so dst would stay zero if this pair blended.
	gr::bitBlt(blend(4, 5), SurfaceFormat::R8G8B8, dst, 3, SurfaceFormat::A8R8G8B8, src, 4, 1, 1);
	EXPECT_EQ(dst[0], 0x56);
	EXPECT_EQ(dst[2], 0x12);
}

TEST(FillRect, R5G6B5Only)
{
	uint16_t px[4] = {0, 0, 0xFFFF, 0x1234};
	gr::fillRect(gr::RenderState2D(), SurfaceFormat::R5G6B5, px, 4, 0xFFFF0000, 2, 1);
	EXPECT_EQ(px[0], 0xF800);
	EXPECT_EQ(px[1], 0xF800);
	gr::fillRect(gr::RenderState2D(), SurfaceFormat::R5G6B5, px + 2, 4, 0x00FFFFFF, 2, 1);
	EXPECT_EQ(px[2], 0xFFFF);
	gr::fillRect(gr::RenderState2D(), SurfaceFormat::R5G6B5, px + 2, 4, 0x80000000, 1, 1);
	// (0 * 128 + 31 * 127) / 256 = 15, (63 * 127) / 256 = 31
	EXPECT_EQ(px[2], (15 << 11) | (31 << 5) | 15);
	uint32_t argb[1] = {0x12345678};
	gr::fillRect(gr::RenderState2D(), SurfaceFormat::A8R8G8B8, argb, 4, 0xFFFFFFFF, 1, 1);
	EXPECT_EQ(argb[0], 0x12345678u);
}
