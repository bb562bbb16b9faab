// The overlay console: character layout and decoding, formatting, font pages,
// queued images, and what a render draws on the recording fake context.
#include <gtest/gtest.h>
#include <gr/GraphicsException.h>
#include <gr/Rect.h>
#include <gr/SurfaceFormat.h>
#include <hgr/Camera.h>
#include <hgr/Console.h>
#include <lang/Ptr.h>

#include "LoggingVisual.h"
#include "gr/FakeContext.h"

#include <string>
#include <vector>

namespace
{

using math::float3;
using math::float4;

// Cell size and spacing of the test console.
const int W = 8;
const int H = 12;
// Spacing widens only the horizontal step: a character moves the cursor by W + S = 10, while a
// line break moves it down by H = 12 alone.
const int S = 2;

class ConsoleTest : public ::testing::Test
{
protected:
	// Declaration order matters in this fixture: ctx refers to the object held here, and font is
	// created through ctx, so both must come after context. Members are destroyed in reverse, so
	// the console and the font let go of their resources before the fixture drops its own hold on
	// the context.
	lang::Ptr<testgr::FakeContext>	context = new testgr::FakeContext;
	testgr::FakeContext&			ctx = *context;
	lang::Ptr<gr::Texture>			font = texture( 128, 256 );
	lang::Ptr<hgr::Console>			console;

	void SetUp() override
	{
		// The console creates its shader in its constructor, so the spec has to be in place before
		// the next line. The priority test relies on the value 3.
		ctx.m_shaderSpecs["console"].priority = 3;
		console = new hgr::Console( context, font, W, H, S, "console" );
		// Drops the calls logged while the font and the shader were created. Tests that compare
		// the whole call list, or count calls, would otherwise see the setup too.
		ctx.clearLog();
	}

	lang::Ptr<gr::Texture> texture( int width, int height )
	{
		return ctx.createTexture( width, height, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr, 0 );
	}

	// Checks one entry of the character list. A failed ASSERT leaves only this helper, not the
	// calling test, so the bound check prevents an out-of-range read here while the test itself
	// carries on.
	void expectChar( int index, float x, float y, int code )
	{
		ASSERT_LT( index, console->chars().size() );
		const hgr::Console::TextChar& c = console->chars()[index];
		EXPECT_FLOAT_EQ( c.x, x ) << "entry " << index;
		EXPECT_FLOAT_EQ( c.y, y ) << "entry " << index;
		EXPECT_EQ( c.code, code ) << "entry " << index;
	}

	// The draw calls logged since the last clearLog. In these calls args[1] is the vertex count,
	// six for each glyph or image.
	std::vector<const testgr::Call*> draws() const
	{
		return ctx.calls( "Primitive::render" );
	}

	/** The textures bound to "BASEMAP", in order. */
	std::vector<const void*> boundTextures() const
	{
		std::vector<const void*> out;
		// Comparing the parameter name keeps textures bound to other shader parameters out of the
		// result, so tests can compare it as the exact sequence of pages and images drawn.
		for (const testgr::Call* c : ctx.calls("Shader::setTexture"))
			if (c->text == "BASEMAP")
				out.push_back( c->resource );
		return out;
	}
};

void expectVertex( const std::vector<float4>& v, int i, float x, float y, float z, float w )
{
	// The cast to size_t turns a negative index into a huge one, so a single comparison rejects
	// both ends of the range.
	ASSERT_LT( size_t(i), v.size() );
	EXPECT_FLOAT_EQ( v[i].x, x ) << "vertex " << i;
	EXPECT_FLOAT_EQ( v[i].y, y ) << "vertex " << i;
	EXPECT_FLOAT_EQ( v[i].z, z ) << "vertex " << i;
	EXPECT_FLOAT_EQ( v[i].w, w ) << "vertex " << i;
}

// Texture coordinates are recorded as float4, but only the first two components matter for a 2D
// texture, so z and w are not compared.
void expectUV( const std::vector<float4>& v, int i, float u, float t )
{
	ASSERT_LT( size_t(i), v.size() );
	EXPECT_FLOAT_EQ( v[i].x, u ) << "vertex " << i;
	EXPECT_FLOAT_EQ( v[i].y, t ) << "vertex " << i;
}

} // namespace

TEST_F(ConsoleTest, IsAConsoleVisualWithItsShaderAndAnInfiniteBound)
{
	EXPECT_EQ( console->classId(), hgr::Node::NODE_CONSOLE );
	ASSERT_TRUE( console->shader() );
	EXPECT_EQ( console->shader()->name(), "console" );
	EXPECT_EQ( console->page(0), font.ptr() );
	EXPECT_FLOAT_EQ( console->cursor().x, 0.f );
	EXPECT_FLOAT_EQ( console->cursor().y, 0.f );

	lang::Array<gr::Shader*> shaders;
	console->getShaders( shaders );
	ASSERT_EQ( shaders.size(), 1 );
	EXPECT_EQ( shaders[0], console->shader() );

	// A small finite box is set first, so that the limits checked below can only come from
	// computeBound replacing it.
	console->setBoundBox( float3(0.f, 0.f, 0.f), float3(1.f, 1.f, 1.f) );
	console->computeBound();
	EXPECT_FLOAT_EQ( console->boundMin().x, -hgr::Visual::MAX_BOUND );
	EXPECT_FLOAT_EQ( console->boundMax().z, hgr::Visual::MAX_BOUND );
}

// With a step of 10, 'a' lands at x = 10, 'b' at 20 and the line break at 30. The break keeps an
// entry of its own with code 0, which is why four letters give five entries. It then returns x to
// the starting 10, not to 0, and adds 12 to y, so 'c' is at (10, 32) and the cursor ends at (30,
// 32).
TEST_F(ConsoleTest, PutLaysOutCharactersAndALineBreak)
{
	console->put( 10.f, 20.f, "ab\ncd" );
	ASSERT_EQ( console->chars().size(), 5 );
	expectChar( 0, 10.f, 20.f, 'a' );
	expectChar( 1, 10.f + W + S, 20.f, 'b' );
	expectChar( 2, 10.f + 2 * (W + S), 20.f, 0 );
	expectChar( 3, 10.f, 20.f + H, 'c' );
	expectChar( 4, 10.f + W + S, 20.f + H, 'd' );
	EXPECT_FLOAT_EQ( console->cursor().x, 10.f + 2 * (W + S) );
	EXPECT_FLOAT_EQ( console->cursor().y, 20.f + H );
}

// A tab counts as one blank cell and does not jump to a tab stop. Both blanks are stored with code
// 0, so indexes into the list still match the text, but the render skips them when it builds
// vertices.
TEST_F(ConsoleTest, BlanksTakeACellButDrawNothing)
{
	console->put( 0.f, 0.f, "a \tb" );
	ASSERT_EQ( console->chars().size(), 4 );
	expectChar( 1, float(W + S), 0.f, 0 );
	expectChar( 2, float(2 * (W + S)), 0.f, 0 );
	expectChar( 3, float(3 * (W + S)), 0.f, 'b' );

	console->render( context );
	ASSERT_EQ( draws().size(), 1u );
	EXPECT_EQ( draws()[0]->args[1], 12 );		// two characters, six vertices each
}

TEST_F(ConsoleTest, TwoByteCharactersGiveOneEntryEach)
{
	// A two-byte sequence carries five bits in the first byte and six in the second: C3 A9 gives
	// (3 << 6) | 0x29 = 0xE9, and C3 BC gives 0xFC. The cursor moves one cell per decoded
	// character, not per byte.
	console->put( 0.f, 0.f, "\xC3\xA9\xC3\xBC!" );	// e acute, u diaeresis, "!"
	ASSERT_EQ( console->chars().size(), 3 );
	expectChar( 0, 0.f, 0.f, 0xE9 );
	expectChar( 1, float(W + S), 0.f, 0xFC );
	expectChar( 2, float(2 * (W + S)), 0.f, '!' );
}

// After 'a' the cursor is at 10. The bad byte leaves an entry with code 0 there without advancing,
// so 'b' gets the same position. The cut-off sequence does the same at 20, where the cursor stays.
// The literal is split after \xFF because a hex escape takes every hex digit that follows, and 'b'
// is one.
TEST_F(ConsoleTest, AnInvalidByteGivesAnUndrawnEntryAndDoesNotMoveTheCursor)
{
	// 0xFF starts no sequence; 0xC3 at the very end is a cut-off sequence.
	console->put( 0.f, 0.f, "a\xFF" "b\xC3" );
	ASSERT_EQ( console->chars().size(), 4 );
	expectChar( 0, 0.f, 0.f, 'a' );
	expectChar( 1, float(W + S), 0.f, 0 );
	expectChar( 2, float(W + S), 0.f, 'b' );
	expectChar( 3, float(2 * (W + S)), 0.f, 0 );
	EXPECT_FLOAT_EQ( console->cursor().x, float(2 * (W + S)) );
}

TEST_F(ConsoleTest, PrintfFormatsAndContinuesAtTheCursor)
{
	// The output "42x" fills the cells at x = 4, 14 and 24, which leaves the cursor at 34 for the
	// second call.
	console->printf( 4, 6, "%d%s", 42, "x" );
	ASSERT_EQ( console->chars().size(), 3 );
	expectChar( 0, 4.f, 6.f, '4' );
	expectChar( 2, 4.f + 2 * (W + S), 6.f, 'x' );

	// Without coordinates: at the cursor; a line break returns to where this call started.
	console->printf( "%c\n%c", 'y', 'z' );
	// Entry 4 is the line break. 'z' goes back to x = 34, where the second call began, and not to
	// the 4 of the first call.
	ASSERT_EQ( console->chars().size(), 6 );
	const float start = 4.f + 3 * (W + S);
	expectChar( 3, start, 6.f, 'y' );
	expectChar( 5, start, 6.f + H, 'z' );
}

TEST_F(ConsoleTest, PrintfArgumentsAreNeverTakenAsAFormat)
{
	// The argument contains conversions on purpose. If the formatted result went through a
	// formatter again, %d, %n and %s would read arguments that were never passed. All six
	// characters must arrive as plain text.
	console->printf( 0, 0, "%s", "%d%n%s" );
	ASSERT_EQ( console->chars().size(), 6 );
	expectChar( 0, 0.f, 0.f, '%' );
	expectChar( 1, float(W + S), 0.f, 'd' );
	expectChar( 3, float(3 * (W + S)), 0.f, 'n' );
}

TEST_F(ConsoleTest, PrintfKeepsAtMost1999Characters)
{
	const std::string text( 2500, 'x' );
	console->printf( 0, 0, "%s", text.c_str() );
	EXPECT_EQ( console->chars().size(), 1999 );
	// Output is added to the list, so without this clear the second call would bring the count to
	// 3998. The pair of calls covers both overloads, with and without coordinates.
	console->clear();
	console->printf( "%s", text.c_str() );
	EXPECT_EQ( console->chars().size(), 1999 );
}

TEST_F(ConsoleTest, ClearEmptiesTheListsAndResetsTheCursor)
{
	lang::Ptr<gr::Texture> image = texture( 16, 16 );
	console->put( 30.f, 40.f, "abc" );
	console->drawImage( 1, 2, image );
	// The count is taken while both the local pointer and the queue hold the image. Dropping the
	// local one must not change it; clear() must then lower it by exactly one.
	const int live = *ctx.m_liveTextures;
	image = nullptr;
	EXPECT_EQ( *ctx.m_liveTextures, live );		// the queue holds the texture
	console->clear();
	EXPECT_EQ( console->chars().size(), 0 );
	EXPECT_EQ( console->images().size(), 0 );
	EXPECT_EQ( *ctx.m_liveTextures, live - 1 );
	EXPECT_FLOAT_EQ( console->cursor().x, 0.f );
	EXPECT_FLOAT_EQ( console->cursor().y, 0.f );

	// With both lists empty the render returns without even asking the context for a dynamic
	// primitive.
	console->render( context );
	EXPECT_EQ( ctx.count("getDynamicPrimitive"), 0 );
	EXPECT_TRUE( draws().empty() );
}

TEST_F(ConsoleTest, GlyphQuadIsHalfAPixelInWithTheCellOfItsCode)
{
	// The code picks a cell in a grid of 16 columns: 19 % 16 = 3 and 19 / 16 = 1. A control
	// character other than a tab or a line break is drawn like any other glyph.
	console->put( 10.f, 20.f, "\x13" );	// code 19: column 3, row 1 of page 0
	console->render( context );

	ASSERT_EQ( ctx.count("getDynamicPrimitive"), 1 );
	EXPECT_EQ( ctx.calls("getDynamicPrimitive")[0]->args, (std::vector<double>{3, 6, 0}) );
	ASSERT_EQ( draws().size(), 1u );
	const testgr::Call& d = *draws()[0];
	EXPECT_EQ( d.text, "console" );
	EXPECT_EQ( d.args[0], 0 );
	EXPECT_EQ( d.args[1], 6 );
	EXPECT_TRUE( d.positions.empty() );	// pre-transformed positions only
	const std::vector<float4>& p = d.transformedPositions;
	// Glyph corners are shifted by half a pixel, so the quad runs from (10.5, 20.5) to (18.5,
	// 32.5). Its two triangles, vertices 0 to 2 and 3 to 5, share the diagonal from top left to
	// bottom right.
	const float x0 = 10.5f, y0 = 20.5f, x1 = x0 + W, y1 = y0 + H;
	expectVertex( p, 0, x0, y0, 0.0001f, 1.f );
	expectVertex( p, 1, x1, y0, 0.0001f, 1.f );
	expectVertex( p, 2, x1, y1, 0.0001f, 1.f );
	expectVertex( p, 3, x0, y0, 0.0001f, 1.f );
	expectVertex( p, 4, x1, y1, 0.0001f, 1.f );
	expectVertex( p, 5, x0, y1, 0.0001f, 1.f );
	// Cell sizes in texture space are 8 / 128 = 0.0625 and 12 / 256 = 0.046875, so u runs from
	// 0.1875 to 0.25 and v from 0.046875 to 0.09375. Unlike the positions, these carry no
	// half-pixel shift.
	const float u0 = 3.f * W / 128.f, v0 = 1.f * H / 256.f, u1 = u0 + W / 128.f, v1 = v0 + H / 256.f;
	expectUV( d.texCoords[0], 0, u0, v0 );
	expectUV( d.texCoords[0], 1, u1, v0 );
	expectUV( d.texCoords[0], 2, u1, v1 );
	expectUV( d.texCoords[0], 3, u0, v0 );
	expectUV( d.texCoords[0], 4, u1, v1 );
	expectUV( d.texCoords[0], 5, u0, v1 );
	ASSERT_EQ( d.diffuse.size(), 6u );
	// Opaque white: every byte 0xFF (8-bit elements read back as signed values).
	for (const float4& c : d.diffuse)
		for (int k = 0; k < 4; ++k)
			EXPECT_EQ( uint8_t(int8_t(c[k])), 255 );

	// The draw: lock, write, unlock, then "BASEMAP" bound and one pass.
	const std::vector<std::string> names = ctx.names();
	// The whole log is compared, so an additional call fails the test as much as a missing or
	// reordered one.
	const std::vector<std::string> expected = {"getDynamicPrimitive", "Primitive::setShader", "Primitive::lock",
		"Primitive::unlock", "Shader::setTexture", "Shader::begin", "Shader::beginPass", "Primitive::render",
		"Shader::endPass", "Shader::end"};
	EXPECT_EQ( names, expected );
	EXPECT_EQ( ctx.calls("Primitive::lock")[0]->args[0], 2 );
	EXPECT_EQ( boundTextures(), (std::vector<const void*>{font.ptr()}) );
}

// 300 is 1 * 256 + 44, hence cell 44 of page 1. The entry is kept although its page does not exist
// yet, and draws as soon as the page is added, because the page is looked up at render time and
// not in put().
TEST_F(ConsoleTest, Code300ComesFromPageOneOnceThatPageExists)
{
	console->put( 0.f, 0.f, "\xC4\xAC" );	// U+012C, 300
	ASSERT_EQ( console->chars().size(), 1 );
	EXPECT_EQ( console->chars()[0].code, 300 );
	console->render( context );
	EXPECT_TRUE( draws().empty() );

	lang::Ptr<gr::Texture> page1 = texture( 256, 256 );
	console->addPage( page1, 1 );
	ctx.clearLog();
	console->render( context );
	ASSERT_EQ( draws().size(), 1u );
	EXPECT_EQ( boundTextures(), (std::vector<const void*>{page1.ptr()}) );
	// Cell 44 is column 12, row 2. The grid stays 16 columns wide although this texture would have
	// room for 32 cells of 8 pixels; the texture size only scales the coordinates.
	const std::vector<float4>& uv = draws()[0]->texCoords[0];
	expectUV( uv, 0, 12.f * W / 256.f, 2.f * H / 256.f );
	expectUV( uv, 2, 13.f * W / 256.f, 3.f * H / 256.f );
}

// Glyphs are grouped by page: the first and the last character share one draw of 12 vertices
// although page 0 comes between them. The image was queued before the text and still draws last.
TEST_F(ConsoleTest, PagesDrawInTheOrderFirstMetThenImages)
{
	lang::Ptr<gr::Texture> page1 = texture( 256, 256 );
	lang::Ptr<gr::Texture> image = texture( 32, 32 );
	console->addPage( page1, 1 );
	console->drawImage( 0, 0, image );
	console->put( 0.f, 0.f, "\xC4\xAC" "ab\xC4\xAD" );	// page 1, page 0, page 0, page 1
	console->render( context );
	ASSERT_EQ( draws().size(), 3u );
	EXPECT_EQ( draws()[0]->args[1], 12 );
	EXPECT_EQ( draws()[1]->args[1], 12 );
	EXPECT_EQ( draws()[2]->args[1], 6 );
	EXPECT_EQ( boundTextures(), (std::vector<const void*>{page1.ptr(), font.ptr(), image.ptr()}) );
}

// Adding page 3 to a console with one page makes four slots and leaves the gaps null. The highest
// code point, 0x10FFFF, is on page 4351, so 4352 is the first index out of reach. With 0x7FFFFFFF,
// computing index + 1 for the new size would overflow an int.
TEST_F(ConsoleTest, AddPageGrowsTheListAndIgnoresIndexesNoCharacterReaches)
{
	lang::Ptr<gr::Texture> page = texture( 256, 256 );
	console->addPage( page, 3 );
	EXPECT_EQ( console->pages(), 4 );
	EXPECT_EQ( console->page(3), page.ptr() );
	EXPECT_EQ( console->page(1), nullptr );
	console->addPage( page, 0 );
	EXPECT_EQ( console->page(0), page.ptr() );

	console->addPage( page, -1 );
	console->addPage( page, 4352 );
	console->addPage( page, 0x7FFFFFFF );
	EXPECT_EQ( console->pages(), 4 );
}

TEST_F(ConsoleTest, TheLastUnicodePageDraws)
{
	console->put( 0.f, 0.f, "\xF4\x8F\xBF\xBD" );	// U+10FFFD, page 4351
	ASSERT_EQ( console->chars().size(), 1 );
	EXPECT_EQ( console->chars()[0].code >> 8, 4351 );
	console->render( context );
	EXPECT_TRUE( draws().empty() );

	lang::Ptr<gr::Texture> page = texture( 256, 256 );
	console->addPage( page, 4351 );
	console->render( context );
	ASSERT_EQ( draws().size(), 1u );
	EXPECT_EQ( boundTextures(), (std::vector<const void*>{page.ptr()}) );
}

// Each character sits on a page of its own, so 1100 pages need 1100 draws. All pages share the
// font texture, which shows that the grouping goes by page index and not by texture.
TEST_F(ConsoleTest, MoreThan1024PagesInOneFrameAllDraw)
{
	const int pages = 1100;
	std::string text;
	for (int k = 0; k < pages; ++k)
	{
		console->addPage( font, k );
		const int code = (k << 8) | 0x41;
		// Five zeroed bytes leave a terminator after the longest, four-byte sequence, which the
		// append below depends on. Two bytes are enough up to k = 7, three up to k = 255, and
		// later pages need four. For k = 1 the code 0x141 becomes C5 81.
		char utf8[5] = {};
		if (code < 0x800)
		{
			utf8[0] = char(0xC0 | (code >> 6));
			utf8[1] = char(0x80 | (code & 0x3F));
		}
		else if (code < 0x10000)
		{
			utf8[0] = char(0xE0 | (code >> 12));
			utf8[1] = char(0x80 | ((code >> 6) & 0x3F));
			utf8[2] = char(0x80 | (code & 0x3F));
		}
		else
		{
			utf8[0] = char(0xF0 | (code >> 18));
			utf8[1] = char(0x80 | ((code >> 12) & 0x3F));
			utf8[2] = char(0x80 | ((code >> 6) & 0x3F));
			utf8[3] = char(0x80 | (code & 0x3F));
		}
		text += utf8;
	}
	console->put( 0.f, 0.f, text.c_str() );
	ASSERT_EQ( console->chars().size(), pages );
	console->render( context );
	EXPECT_EQ( draws().size(), size_t(pages) );
}

// Image corners lie on whole pixels, without the half-pixel shift of the glyphs: a 64 x 32 texture
// at (5, 5) ends at (69, 37).
TEST_F(ConsoleTest, DrawImageCoversTheTextureSize)
{
	lang::Ptr<gr::Texture> image = texture( 64, 32 );
	console->drawImage( 5, 5, image );
	ASSERT_EQ( console->images().size(), 1 );
	console->render( context );
	ASSERT_EQ( draws().size(), 1u );
	const testgr::Call& d = *draws()[0];
	EXPECT_EQ( d.args[1], 6 );
	const std::vector<float4>& p = d.transformedPositions;
	expectVertex( p, 0, 5.f, 5.f, 0.0001f, 1.f );
	expectVertex( p, 1, 69.f, 5.f, 0.0001f, 1.f );
	expectVertex( p, 2, 69.f, 37.f, 0.0001f, 1.f );
	expectVertex( p, 3, 5.f, 5.f, 0.0001f, 1.f );
	expectVertex( p, 4, 69.f, 37.f, 0.0001f, 1.f );
	expectVertex( p, 5, 5.f, 37.f, 0.0001f, 1.f );
	expectUV( d.texCoords[0], 0, 0.f, 0.f );
	expectUV( d.texCoords[0], 1, 1.f, 0.f );
	expectUV( d.texCoords[0], 2, 1.f, 1.f );
	expectUV( d.texCoords[0], 3, 0.f, 0.f );
	expectUV( d.texCoords[0], 4, 1.f, 1.f );
	expectUV( d.texCoords[0], 5, 0.f, 1.f );
	EXPECT_EQ( boundTextures(), (std::vector<const void*>{image.ptr()}) );
}

// A source rectangle is given as left, top, right, bottom in texels. Calls with a null texture
// queue nothing, so five calls leave three images.
TEST_F(ConsoleTest, ImageSourceRectanglesAndSizes)
{
	lang::Ptr<gr::Texture> image = texture( 64, 32 );
	console->drawImage( 0, 0, gr::Rect(16, 8, 48, 24), image );			// a part at its own size
	console->stretchImage( 10, 10, 100, 50, image );						// the whole at a size
	console->stretchImage( 0, 0, 7, 9, gr::Rect(0, 16, 32, 32), image );	// a part at a size
	console->drawImage( 0, 0, nullptr );
	console->stretchImage( 0, 0, 5, 5, gr::Rect(0, 0, 1, 1), nullptr );
	ASSERT_EQ( console->images().size(), 3 );
	console->render( context );
	ASSERT_EQ( draws().size(), 3u );

	// Vertex 0 is the top left corner and vertex 4 the bottom right, so these two fix the whole
	// rectangle. The part is 48 - 16 = 32 wide and 24 - 8 = 16 high, and its coordinates run from
	// 16 / 64 = 0.25 to 48 / 64 = 0.75.
	const testgr::Call& a = *draws()[0];
	expectVertex( a.transformedPositions, 4, 32.f, 16.f, 0.0001f, 1.f );
	expectUV( a.texCoords[0], 0, 0.25f, 0.25f );
	expectUV( a.texCoords[0], 4, 0.75f, 0.75f );

	const testgr::Call& b = *draws()[1];
	expectVertex( b.transformedPositions, 0, 10.f, 10.f, 0.0001f, 1.f );
	expectVertex( b.transformedPositions, 4, 110.f, 60.f, 0.0001f, 1.f );
	expectUV( b.texCoords[0], 4, 1.f, 1.f );

	const testgr::Call& c = *draws()[2];
	expectVertex( c.transformedPositions, 4, 7.f, 9.f, 0.0001f, 1.f );
	expectUV( c.texCoords[0], 0, 0.f, 0.5f );
	expectUV( c.texCoords[0], 4, 0.5f, 1.f );
}

// Rendering does not consume the lists. A caller that writes new text each frame has to call
// clear() first, or the old text is drawn along with it.
TEST_F(ConsoleTest, WhatIsWrittenDrawsEveryFrameUntilCleared)
{
	console->put( 0.f, 0.f, "hi" );
	console->render( context );
	console->render( context );
	EXPECT_EQ( draws().size(), 2u );
	console->clear();
	ctx.clearLog();
	console->render( context );
	EXPECT_TRUE( draws().empty() );
}

TEST_F(ConsoleTest, PriorityRenderDrawsOnlyAtTheShadersPriority)
{
	console->put( 0.f, 0.f, "x" );
	// The list has neighbours on both sides of the shader's priority 3, and -1, which must not be
	// taken as a request for any priority.
	for (int priority : {-1, 0, 2, 4, 100})
		console->render( context, nullptr, priority );
	EXPECT_TRUE( draws().empty() );
	console->render( context, nullptr, 3 );
	EXPECT_EQ( draws().size(), 1u );
}

// The bound is infinite, so culling cannot explain the missing draw. The count of zero tested
// visuals shows that the camera passes over the console before any visibility test; its owner has
// to call render() on it.
TEST_F(ConsoleTest, TheCameraNeverDrawsAConsole)
{
	lang::Ptr<hgr::Node> root = new hgr::Node;
	lang::Ptr<hgr::Camera> camera = new hgr::Camera;
	camera->linkTo( root );
	console->linkTo( root );
	console->put( 0.f, 0.f, "x" );
	camera->setOrthographicProjection();
	camera->render( context );
	EXPECT_TRUE( draws().empty() );
	EXPECT_EQ( camera->statistics().visualsTested, 0 );
}

TEST_F(ConsoleTest, CloneSharesShaderAndTexturesAndCopiesTheLists)
{
	lang::Ptr<gr::Texture> image = texture( 16, 16 );
	lang::Ptr<gr::Texture> page2 = texture( 256, 256 );
	console->addPage( page2, 2 );
	console->put( 3.f, 4.f, "ab" );
	console->drawImage( 1, 1, image );
	console->setName( "console" );

	// node owns the clone and copy is just a typed view of it, so node has to stay in scope for
	// the rest of the test.
	lang::Ptr<hgr::Node> node = console->clone();
	hgr::Console* copy = dynamic_cast<hgr::Console*>( node.ptr() );
	ASSERT_TRUE( copy );
	EXPECT_EQ( copy->classId(), hgr::Node::NODE_CONSOLE );
	EXPECT_EQ( copy->name(), "console" );
	EXPECT_EQ( copy->shader(), console->shader() );
	EXPECT_EQ( copy->page(0), font.ptr() );
	EXPECT_EQ( copy->page(2), page2.ptr() );
	ASSERT_EQ( copy->images().size(), 1 );
	EXPECT_EQ( copy->images()[0].texture.ptr(), image.ptr() );
	ASSERT_EQ( copy->chars().size(), 2 );
	EXPECT_FLOAT_EQ( copy->cursor().x, console->cursor().x );
	EXPECT_EQ( copy->charWidth(), W );
	EXPECT_EQ( copy->charHeight(), H );
	EXPECT_EQ( copy->charSpacing(), S );

	// Changing the clone must leave the original's two characters and one image alone, which holds
	// only if the lists themselves were copied.
	copy->clear();
	copy->put( 0.f, 0.f, "xyz" );
	EXPECT_EQ( console->chars().size(), 2 );
	EXPECT_EQ( console->images().size(), 1 );
}

// A null context is accepted by the constructor and leaves the console without a shader. Text can
// still be written, but render() draws nothing even when it is handed a working context, and
// getShaders() adds no null entry.
TEST_F(ConsoleTest, WithoutAContextNothingIsDrawn)
{
	lang::Ptr<hgr::Console> bare = new hgr::Console( nullptr, font, W, H, S, "console" );
	EXPECT_FALSE( bare->shader() );
	bare->put( 0.f, 0.f, "x" );
	bare->render( context );
	bare->render( nullptr );
	EXPECT_TRUE( draws().empty() );
	lang::Array<gr::Shader*> shaders;
	bare->getShaders( shaders );
	EXPECT_EQ( shaders.size(), 0 );
}

// A shader that cannot be created is reported by an exception from the constructor, so the caller
// never gets a console with a context but no shader.
TEST_F(ConsoleTest, AMissingShaderFailsTheConstructor)
{
	ctx.m_shaderSpecs["broken"].fail = true;
	EXPECT_THROW( hgr::Console(context, font, W, H, S, "broken"), gr::GraphicsException );
}
