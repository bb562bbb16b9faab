/*
 * Checks img::Image, from loading to pixel access and drawing, and the img::ShapeUtil routines
 * that draw into plain int buffers. Loading tests copy a fixture file into a lang::Array and
 * compare pixels as ARGB. Drawing tests start from an all-zero image or buffer and look at which
 * pixels changed, with setPixels() collecting them for whole images. Much of this pins down edges:
 * end points are left out, shapes are clipped, and degenerate ones draw nothing.
 */
#include "Support.h"
#include <img/Image.h>
#include <img/ShapeUtil.h>
#include <io/IOException.h>
#include <set>

using namespace fixtures;

TEST(Image, LoadsPalettedBmpAsArgb)
{
	BmpOptions o;
	o.bits = 8;
	o.width = 2;
	o.height = 1;
	Bytes f = bmp(o, {{1, 0}}, {0x102030, 0x405060});
	lang::Array<char> data;
	data.resize(int(f.size()), 0);
	memcpy(data.m_a, f.data(), f.size());
	lang::Ptr<img::Image> image = new img::Image(data, io::FILEFORMAT_BMP);
	EXPECT_EQ(image->width(), 2);
	EXPECT_EQ(image->height(), 1);
	EXPECT_EQ(image->getPixel(0, 0), 0xFF405060u);
	EXPECT_EQ(image->getPixel(1, 0), 0xFF102030u);
}

TEST(Image, GuessesTheFormatFromContent)
{
	PngOptions o;
	o.width = 1;
	o.height = 1;
	Bytes f = png(o, {{1, 2, 3}});
	lang::Array<char> data;
	data.resize(int(f.size()), 0);
	memcpy(data.m_a, f.data(), f.size());
	// With no file name and no format given, the leading bytes are all there is to recognise the
	// PNG by.
	lang::Ptr<img::Image> image = new img::Image(data, io::FILEFORMAT_UNKNOWN);
	EXPECT_EQ(image->getPixel(0, 0), 0xFF010203u);
}

TEST(Image, MissingFileThrows)
{
	EXPECT_THROW(img::Image(lang::String("/nonexistent/none.png"), io::FILEFORMAT_UNKNOWN), io::IOException);
}

TEST(Image, MipChainLength)
{
	// Counts the halvings of the larger side down to 1, without the full-size level: 256 takes 8,
	// and 300 also 8 because halves are rounded down.
	EXPECT_EQ(img::Image::mipMapsInFullChain(256, 64), 8);
	EXPECT_EQ(img::Image::mipMapsInFullChain(300, 1), 8);
	EXPECT_EQ(img::Image::mipMapsInFullChain(1, 1), 0);
	EXPECT_EQ(img::Image::mipMapsInFullChain(0, 0), 0);
	EXPECT_EQ(img::Image::mipMapsInFullChain(2, 3), 1);
}

TEST(Image, Pixels)
{
	img::Image image(3, 2);
	EXPECT_EQ(image.getPixel(2, 1), 0u);
	image.setPixel(2, 1, 0x12345678);
	EXPECT_EQ(image.getPixel(2, 1), 0x12345678u);
	// Writes outside the image must be dropped. Unchecked, (3, 0) would land on index 3, which is
	// pixel (0, 1), and the loop below would find it.
	image.setPixel(-1, 0, 1);
	image.setPixel(3, 0, 1);
	image.setPixel(0, 2, 1);
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 3; ++x)
			EXPECT_EQ(image.getPixel(x, y), (x == 2 && y == 1) ? 0x12345678u : 0u);
}

namespace
{

// Colour 0 counts as not drawn, so the tests draw with 1. Pixels hit twice appear once.
std::set<std::pair<int, int>> setPixels(const img::Image& image)
{
	std::set<std::pair<int, int>> s;
	for (int y = 0; y < image.height(); ++y)
		for (int x = 0; x < image.width(); ++x)
			if (image.getPixel(x, y) != 0)
				s.insert({x, y});
	return s;
}

} // namespace

TEST(Image, Lines)
{
	img::Image a(8, 8);
	a.drawLine(0, 0, 3, 0, 1);
	EXPECT_EQ(setPixels(a), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
	img::Image b(8, 8);
	b.drawLine(0, 0, 2, 2, 1);
	EXPECT_EQ(setPixels(b), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}}));
	img::Image c(4, 4);
	c.drawLine(-10, 1, 10, 1, 1);	// clipped to the image
	EXPECT_EQ(setPixels(c).size(), 4u);
	img::Image d(4, 4);
	// Start and end are the same point, and the end is not drawn, so nothing remains.
	d.drawLine(1, 1, 1, 1, 1);
	EXPECT_TRUE(setPixels(d).empty());
}

TEST(Image, Circles)
{
	img::Image a(64, 64);
	a.drawCircle(32, 32, 0, 1);
	EXPECT_TRUE(setPixels(a).empty());
	a.drawCircle(32, 32, 10, 1);
	const auto points = setPixels(a);
	// The circumference is 2 * pi * 10, about 62.8. Points that round to the same pixel merge in
	// the set, hence a range and not an exact number.
	EXPECT_LE(points.size(), 63u);
	EXPECT_GT(points.size(), 50u);
	EXPECT_TRUE(points.count({42, 32}));	// angle 0
	img::Image b(4, 4);
	// The farthest pixel, (3, 3), is only about 4 away from the centre, well inside radius 100,
	// and just the outline is drawn.
	b.drawCircle(0, 0, 100, 1);	// entirely outside
	EXPECT_TRUE(setPixels(b).empty());
}

TEST(Image, TexturedTriangle)
{
	// a 2x2 X4R4G4B4 texture, pitch 4 bytes
	const uint16_t tex[4] = {0x0F00, 0x00F0, 0x000F, 0x0FFF};
	img::Image a(16, 16);
	a.drawTexturedTriangle(0, 0, 16, 0, 0, 16, 0, 0, 0, 0, 0, 0, tex, 2, 2, 4);
	// All three corners use texel (0, 0), 0x0F00. Each 4-bit part widens from F to FF and alpha is
	// set to opaque.
	EXPECT_EQ(a.getPixel(1, 1), 0xFFFF0000u);
	EXPECT_EQ(a.getPixel(15, 15), 0u);
	img::Image b(16, 16);
	// Texture coordinates 1, 1 select the last texel, 0x0FFF, which is white.
	b.drawTexturedTriangle(0, 0, 16, 0, 0, 16, 1, 1, 1, 1, 1, 1, tex, 2, 2, 4);
	EXPECT_EQ(b.getPixel(2, 2), 0xFFFFFFFFu);
	// 512 rows high: nothing
	img::Image c(16, 600);
	c.drawTexturedTriangle(0, 0, 16, 0, 0, 512, 0, 0, 0, 0, 0, 0, tex, 2, 2, 4);
	EXPECT_TRUE(setPixels(c).empty());
	// narrower than 1.5 pixels in the middle row: nothing
	img::Image d(16, 16);
	// Halfway down, at row 4 of 8, this triangle is only 0.5 pixels wide.
	d.drawTexturedTriangle(0, 0, 1, 0, 0, 8, 0, 0, 0, 0, 0, 0, tex, 2, 2, 4);
	EXPECT_TRUE(setPixels(d).empty());
}

TEST(ShapeUtil, Lines)
{
	int buf[4 * 4] = {0};
	img::ShapeUtil::drawLine(buf, 4, 4, 0, 0, 3, 3, 7);
	EXPECT_EQ(buf[0], 7);
	EXPECT_EQ(buf[5], 7);
	EXPECT_EQ(buf[10], 7);
	EXPECT_EQ(buf[15], 0);	// the end point is not drawn
	// Both ends lie outside the buffer; row 1, indices 4 to 7, must be filled without touching its
	// neighbours.
	img::ShapeUtil::drawLine(buf, 4, 4, -5, 1, 10, 1, 9);
	EXPECT_EQ(buf[4], 9);
	EXPECT_EQ(buf[7], 9);
}

TEST(ShapeUtil, PolygonsAccumulate)
{
	const int w = 6, h = 6;
	int buf[w * h] = {0};
	const int xs[4] = {1, 4, 4, 1};
	const int ys[4] = {1, 1, 4, 4};
	img::ShapeUtil::drawPolygon(buf, w, h, xs, ys, 4, 5);
	img::ShapeUtil::drawPolygon(buf, w, h, xs, ys, 4, 5);
	// Two passes of 5 add up to 10. The square covers columns and rows 1 to 3; its right and
	// bottom edges at 4 stay empty.
	EXPECT_EQ(buf[2 * w + 1], 10);
	EXPECT_EQ(buf[3 * w + 3], 10);
	EXPECT_EQ(buf[3 * w + 4], 0);
	EXPECT_EQ(buf[4 * w + 1], 0);
	EXPECT_EQ(buf[1 * w + 4], 0);
	EXPECT_EQ(buf[0], 0);
}

TEST(ShapeUtil, TallBuffersUseTablesOfTheirHeight)
{
	const int w = 3, h = 1500;
	std::vector<int> buf(size_t(w) * h, 0);
	// The corners lie above and below the buffer, so rows are clipped at both ends. At row 1499
	// the shape is still about 2.5 pixels wide, so column 0 must be set.
	const int xs[3] = {0, 3, 0};
	const int ys[3] = {-10, 1400, 2000};
	img::ShapeUtil::drawPolygon(buf.data(), w, h, xs, ys, 3, 1);
	EXPECT_EQ(buf[size_t(1300) * w + 0], 1);
	EXPECT_EQ(buf[size_t(1499) * w + 0], 1);
}

TEST(ShapeUtil, CalcEdges)
{
	// Minimum starts above maximum, so the first point in a row replaces both, and a row no edge
	// touches can be told by its untouched 10.
	int mn[4] = {10, 10, 10, 10};
	int mx[4] = {-10, -10, -10, -10};
	img::ShapeUtil::calcEdges(mn, mx, 4, 0, 0, 3, 3);
	EXPECT_EQ(mn[0], 0);
	EXPECT_EQ(mn[2], 2);
	EXPECT_EQ(mx[2], 2);
	EXPECT_EQ(mn[3], 10);	// the end row is excluded
}
