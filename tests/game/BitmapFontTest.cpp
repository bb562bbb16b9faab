/*
 * Tests BitmapFont from file to drawn glyphs. Each test writes font data to a temporary file,
 * constructs a font from it and reads the draw calls that the fake graphics context logged. Glyphs
 * are sprites named by their character code, and text is handled in 16-bit units. Widths add the
 * glyph widths and one tracking less than the number of units, including units that draw nothing.
 * The log keeps growing until clearLog, so tests clear it between drawings.
 */
#include "ContentFixture.h"

#include <content/FontData.h>
#include <game/BitmapFont.h>
#include <io/IOException.h>
#include <lang/ByteTempBuffer.h>
#include <lang/Ptr.h>

#include <climits>

using namespace gametest;

namespace
{

class BitmapFontTest : public ContentTest
{
protected:
	// The fonts name these images, so they must exist before one is loaded. The different sizes
	// tell the two sheets apart.
	void SetUp() override
	{
		writePng( file("glyphs.png"), 64, 64 );
		writePng( file("other.png"), 32, 32 );
	}

	// 'a': 5 wide, 14 high, baseline 10; 'b': 7 wide, 13 high, baseline 12; tracking 2, leading 3.
	static content::FontData abFont()
	{
		content::FontData font;
		font.image = "glyphs.png";
		font.leading = 3;
		font.tracking = 2;
		font.glyphs.push_back( {'a', 0, 0, 5, 14, 10} );
		font.glyphs.push_back( {'b', 10, 0, 7, 13, 12} );
		// A code above 0x7FFF, which turns negative when passed as a short; it tests that lookups
		// treat units as unsigned.
		font.glyphs.push_back( {0xE000, 20, 0, 4, 4, 4} );
		return font;
	}

	// Writes f.dat anew on each call and constructs the font from it, so a test may load several
	// variants in turn.
	lang::Ptr<game::BitmapFont> load( const content::FontData& data )
	{
		writeFile( file("f.dat"), [&](io::OutputStream& out) {data.writeContainer( out );} );
		return new game::BitmapFont( &m_context, file("f.dat").c_str() );
	}

	// The x positions of the logged draws in drawing order. In these records args[0] is x, args[1]
	// is y and args[2] is the width.
	std::vector<double> xs() const
	{
		std::vector<double> out;
		for (const testgr::Call* c : draws())
			out.push_back( c->args[0] );
		return out;
	}
};

} // namespace

TEST_F(BitmapFontTest, GlyphsAndMetrics)
{
	lang::Ptr<game::BitmapFont> font = load( abFont() );
	EXPECT_EQ( font->getMaxAscending(), 12 );
	EXPECT_EQ( font->getMaxDescending(), 4 );
	EXPECT_EQ( font->getLeading(), 3 );
	EXPECT_EQ( font->getTracking(), 2 );
	// The sprite's name is the code in decimal: 97 is 'a'. Its pivot lies at the left edge on the
	// baseline.
	const game::Sprite* a = font->getGlyphSheet()->getSprite( "97" );
	ASSERT_NE( a, nullptr );
	EXPECT_EQ( a->getPivotX(), 0 );
	EXPECT_EQ( a->getPivotY(), 10 );
	EXPECT_EQ( a->getHeight(), 14 );
	EXPECT_NE( font->getGlyphSheet()->getSprite("57344"), nullptr );
	EXPECT_TRUE( font->isCharacterSupported('a') );
	EXPECT_FALSE( font->isCharacterSupported('c') );
	EXPECT_TRUE( font->isCharacterSupported(short(0xE000)) );
}

TEST_F(BitmapFontTest, HeaderlessAndChunkedFilesReadAlike)
{
	// The older form has no container around the font data; the loader has to tell the two apart
	// by itself.
	writeFile( file("old.dat"), [](io::OutputStream& out) {abFont().writeHeaderless( out );} );
	lang::Ptr<game::BitmapFont> old = new game::BitmapFont( &m_context, file("old.dat").c_str() );
	lang::Ptr<game::BitmapFont> chunked = load( abFont() );
	for (game::BitmapFont* f : {old.ptr(), chunked.ptr()})
	{
		EXPECT_EQ( f->getMaxAscending(), 12 );
		EXPECT_EQ( f->getMaxDescending(), 4 );
		EXPECT_EQ( f->getLeading(), 3 );
		EXPECT_EQ( f->getStringWidth("ab", 0, 2), 14 );
		EXPECT_EQ( f->getGlyphSheet()->getSprites().size(), 3 );
		EXPECT_EQ( f->getGlyphSheet()->getWidth(), 64 );
	}
	// The font stores just "glyphs.png"; the image is looked for in the folder of the font file.
	EXPECT_EQ( m_context.calls("createImage")[0]->text, file("glyphs.png") );
}

// Drawn at y 100 with ascent 12 and descent 4: TOP puts the baseline at 100 + 12 = 112, BOTTOM at
// 100 - 4 = 96, and VCENTER halfway at 104. BASELINE and VPIVOT take y itself.
TEST_F(BitmapFontTest, VerticalAnchorsPlaceTheBaseline)
{
	lang::Ptr<game::BitmapFont> font = load( abFont() );
	const struct
	{
		game::Anchor::Vertical	v;
		double					baseline;
	} cases[] =
	{
		{game::Anchor::TOP, 112}, {game::Anchor::BOTTOM, 96}, {game::Anchor::VCENTER, 104},
		{game::Anchor::BASELINE, 100}, {game::Anchor::VPIVOT, 100},
	};
	for (const auto& c : cases)
	{
		m_context.clearLog();
		font->drawString( &m_context, "a", 0.f, 100.f, game::Anchor(c.v, game::Anchor::LEFT) );
		ASSERT_EQ( draws().size(), 1u );
		EXPECT_EQ( draws()[0]->args[1], c.baseline - 10 ) << int(c.v);	// the glyph's top: baseline - 10
	}
}

// "ab" is 5 + 2 + 7 = 14 wide. RIGHT starts at 100 - 14 = 86, HCENTER at 100 - 7 = 93, and HPIVOT
// at 100 as LEFT would. 'b' follows 5 + 2 = 7 further on.
TEST_F(BitmapFontTest, WidthsTrackingAndHorizontalAnchors)
{
	lang::Ptr<game::BitmapFont> font = load( abFont() );
	EXPECT_EQ( font->getStringWidth("ab", 0, 2), 14 );
	font->drawString( &m_context, "ab", 100.f, 0.f, game::Anchor(game::Anchor::TOP, game::Anchor::RIGHT) );
	EXPECT_EQ( xs(), (std::vector<double>{86, 93}) );

	m_context.clearLog();
	font->drawString( &m_context, "ab", 100.f, 0.f, game::Anchor(game::Anchor::TOP, game::Anchor::HCENTER) );
	EXPECT_EQ( xs(), (std::vector<double>{93, 100}) );

	m_context.clearLog();
	font->drawString( &m_context, "ab", 100.f, 0.f, game::Anchor(game::Anchor::TOP, game::Anchor::HPIVOT) );
	EXPECT_EQ( xs(), (std::vector<double>{100, 107}) );
}

// 'z' has no glyph, so 'b' is drawn at 7, right after 'a', while the width still counts a tracking
// for it: 16 rather than 14.
TEST_F(BitmapFontTest, UnitsWithoutGlyphsCountATrackingButDoNotMove)
{
	lang::Ptr<game::BitmapFont> font = load( abFont() );
	font->drawString( &m_context, "azb", 0.f, 0.f, game::Anchor() );
	EXPECT_EQ( xs(), (std::vector<double>{0, 7}) );
	EXPECT_EQ( font->getStringWidth("azb", 0, 3), 5 + 7 + 2 * 2 );
	EXPECT_EQ( font->filter("azb"), "ab" );
	EXPECT_EQ( font->filter("zz"), "" );
	EXPECT_EQ( font->filter(""), "" );
}

// A font with a glyph for U+FFFD draws it for every character it lacks, one
// for the two units of a character beyond 16 bits, and its widths count
// what it draws; a font without one draws nothing there, as above. What
// the font has draws as ever; filter and isCharacterSupported tell the
// font's own glyphs alone.
TEST_F(BitmapFontTest, AStandInGlyphShowsEveryCharacterTheFontLacks)
{
	// The stand-in: 6 wide; the high surrogate of U+1F600: 3 wide.
	const content::FontData::Glyph standIn = {0xFFFD, 40, 0, 6, 14, 10};
	const content::FontData::Glyph highSurrogate = {0xD83D, 30, 0, 3, 3, 3};
	struct Case
	{
		const char*					name;
		const char*					text;
		bool						withStandIn;
		bool						withHighSurrogate;
		std::vector<double>			xs;
		std::vector<double>			glyphs;		// the drawn glyphs by their widths: a 5, b 7, stand-in 6
		int							width;
	};
	const Case cases[] = {
		{"all glyphs there", "ab", true, false, {0, 7}, {5, 7}, 5 + 7 + 2},
		{"a letter it lacks", "azb", true, false, {0, 7, 15}, {5, 6, 7}, 5 + 6 + 7 + 2 * 2},
		{"a letter it lacks, no stand-in", "azb", false, false, {0, 7}, {5, 7}, 5 + 7 + 2 * 2},
		{"the ellipsis it lacks", "a\xE2\x80\xA6" "b", true, false, {0, 7, 15}, {5, 6, 7}, 5 + 6 + 7 + 2 * 2},
		{"two it lacks", "zz", true, false, {0, 8}, {6, 6}, 6 + 6 + 2},
		{"a character beyond 16 bits", "a\xF0\x9F\x98\x80" "b", true, false, {0, 7, 15}, {5, 6, 7},
			5 + 6 + 7 + 2 * 2},
		{"a character beyond 16 bits, no stand-in", "a\xF0\x9F\x98\x80" "b", false, false, {0, 7}, {5, 7},
			5 + 7 + 3 * 2},
		{"a character beyond 16 bits whose first unit it has", "a\xF0\x9F\x98\x80" "b", true, true,
			{0, 7, 12, 20}, {5, 3, 6, 7}, 5 + 3 + 6 + 7 + 3 * 2},
	};
	for (const Case& c : cases)
	{
		content::FontData data = abFont();
		if (c.withStandIn)
			data.glyphs.push_back( standIn );
		if (c.withHighSurrogate)
			data.glyphs.push_back( highSurrogate );
		lang::Ptr<game::BitmapFont> font = load( data );
		m_context.clearLog();
		font->drawString( &m_context, c.text, 0.f, 0.f, game::Anchor() );
		EXPECT_EQ( xs(), c.xs ) << c.name;
		std::vector<double> glyphs;
		// Collects the widths, which differ between the glyphs here and so show which one was
		// drawn.
		for (const testgr::Call* call : draws())
			glyphs.push_back( call->args[2] );
		EXPECT_EQ( glyphs, c.glyphs ) << c.name;
		// INT_MAX as the count means up to the end of the text.
		EXPECT_EQ( font->getStringWidth(c.text, 0, INT_MAX), c.width ) << c.name;
		// Drawn from its right end, the text ends there: with a stand-in the
		// width counts what is drawn (without one, a tracking for each unit
		// that draws nothing, as above).
		m_context.clearLog();
		font->drawString( &m_context, c.text, 100.f, 0.f, game::Anchor(game::Anchor::TOP, game::Anchor::RIGHT) );
		ASSERT_FALSE( draws().empty() ) << c.name;
		if (c.withStandIn)
		{
			EXPECT_EQ( draws().back()->args[0] + draws().back()->args[2], 100 ) << c.name;
		}
		EXPECT_EQ( font->filter("azb"), "ab" ) << c.name;
		EXPECT_FALSE( font->isCharacterSupported('z') ) << c.name;
		EXPECT_EQ( font->isCharacterSupported(short(0xFFFD)), c.withStandIn ) << c.name;
	}
}

TEST_F(BitmapFontTest, Ranges)
{
	lang::Ptr<game::BitmapFont> font = load( abFont() );
	// From index 2 only "bab" is left, so the count of 10 is cut to 3. The glyphs start at 0, 7 +
	// 2 = 9 and 9 + 5 + 2 = 16.
	font->drawString( &m_context, "aabab", 2, 10, 0.f, 0.f, game::Anchor() );
	EXPECT_EQ( xs(), (std::vector<double>{0, 9, 16}) );		// b, a, b
	EXPECT_EQ( font->getStringWidth("aabab", 2, 10), 7 + 5 + 7 + 2 * 2 );

	// Count 0 is minus one tracking; the empty text is 0.
	EXPECT_EQ( font->getStringWidth("ab", 0, 0), -2 );
	EXPECT_EQ( font->getStringWidth("", 0, 5), 0 );
	const unsigned short units[] = {'a', 'b'};
	// The overload for raw units follows the same rule, with the count given by the caller.
	EXPECT_EQ( font->getStringWidth(units, 0, 0), -2 );
	EXPECT_EQ( font->getStringWidth(units, 0, 2), 14 );

	// Begin at or past the end, or negative, draws nothing; the width is that of an empty range.
	m_context.clearLog();
	// The end, one past it, and two negative values, of which INT_MIN would overflow in careless
	// arithmetic.
	for (int begin : {2, 3, -1, INT_MIN})
	{
		font->drawString( &m_context, "ab", begin, 1, 0.f, 0.f, game::Anchor() );
		EXPECT_EQ( font->getStringWidth("ab", begin, 1), -2 ) << begin;
	}
	font->drawString( &m_context, "ab", 0, -3, 0.f, 0.f, game::Anchor() );
	font->drawString( &m_context, "", 0.f, 0.f, game::Anchor() );
	font->drawString( &m_context, units, -1, 2, 0.f, 0.f, game::Anchor() );
	EXPECT_TRUE( draws().empty() );

	// The largest count with a begin behind 0 is clamped without overflowing.
	font->drawString( &m_context, "aabab", 3, INT_MAX, 0.f, 0.f, game::Anchor() );
	EXPECT_EQ( draws().size(), 2u );
	EXPECT_EQ( font->getStringWidth("aabab", 3, INT_MAX), 5 + 7 + 2 );
}

// Only the first unit of the pair has a glyph. It is drawn at 7 and moves 'b' to 7 + 3 + 2 = 12;
// the second unit draws nothing but adds its tracking to the width, 21 in all.
TEST_F(BitmapFontTest, CharactersBeyond16BitsAreTwoUnits)
{
	content::FontData data = abFont();
	data.glyphs.push_back( {0xD83D, 30, 0, 3, 3, 3} );	// high surrogate of U+1F600
	lang::Ptr<game::BitmapFont> font = load( data );
	const lang::String text( "a\xF0\x9F\x98\x80" "b" );
	EXPECT_EQ( font->getStringWidth(text, 0, 100), 5 + 3 + 7 + 3 * 2 );
	font->drawString( &m_context, text, 0.f, 0.f, game::Anchor() );
	EXPECT_EQ( xs(), (std::vector<double>{0, 7, 12}) );
}

TEST_F(BitmapFontTest, ALongTextDraws)
{
	lang::Ptr<game::BitmapFont> font = load( abFont() );
	const std::string text( 40000, 'a' );
	// Turns off the log, so that the 40000 draws are counted in m_imageDraws without a record for
	// each.
	m_context.m_logging = false;
	font->drawString( &m_context, text.c_str(), 0.f, 0.f, game::Anchor() );
	EXPECT_EQ( m_context.m_imageDraws, 40000 );
	// Each 'a' takes 5 + 2, less the tracking after the last one.
	EXPECT_EQ( font->getStringWidth(text.c_str(), 0, INT_MAX), 40000 * 7 - 2 );
	EXPECT_EQ( font->filter(text.c_str()).length(), 40000 );
	// The scratch arena is whole again.
	lang::ByteTempBuffer block( 1024 );
	// Had the calls above kept their scratch blocks, this small request might no longer fit the
	// arena and would come from the heap.
	EXPECT_NE( block.index(), lang::ByteTempBuffer::HEAP_BLOCK );
}

// The file holds two font chunks. The later one replaces glyphs, metrics and image together, so
// nothing of the first may remain: 'a' is gone, and the maxima 2 and 6 - 2 = 4 come from the new
// 'b' alone.
TEST_F(BitmapFontTest, ASecondFontChunkStartsTheFontAfresh)
{
	content::FontData second;
	second.image = "other.png";
	second.tracking = 1;
	second.leading = 9;
	second.glyphs.push_back( {'b', 0, 0, 3, 6, 2} );
	writeContainer( file("f.dat"), [&](content::ContainerWriter& w) {
		abFont().writeChunk( w );
		second.writeChunk( w );
	} );
	lang::Ptr<game::BitmapFont> font = new game::BitmapFont( &m_context, file("f.dat").c_str() );
	EXPECT_FALSE( font->isCharacterSupported('a') );
	EXPECT_TRUE( font->isCharacterSupported('b') );
	EXPECT_EQ( font->getMaxAscending(), 2 );
	EXPECT_EQ( font->getMaxDescending(), 4 );
	EXPECT_EQ( font->getTracking(), 1 );
	EXPECT_EQ( font->getLeading(), 9 );
	EXPECT_EQ( font->getGlyphSheet()->getWidth(), 32 );
	font->drawString( &m_context, "ab", 0.f, 0.f, game::Anchor() );
	ASSERT_EQ( draws().size(), 1u );
	EXPECT_EQ( draws()[0]->object, font->getGlyphSheet()->getImage() );
}

// Chunks that the font does not know, by version or by tag, are skipped and leave it empty but
// usable, while broken or incomplete files throw from the constructor.
TEST_F(BitmapFontTest, ContainerRulesAndFailures)
{
	writeContainer( file("v2.dat"), [&](content::ContainerWriter& w) {
		abFont().writeChunk( w, 2 );
		w.beginChunk( content::ContainerWriter::tag("SPRT"), 1 );
		w.endChunk();
	} );
	lang::Ptr<game::BitmapFont> font = new game::BitmapFont( &m_context, file("v2.dat").c_str() );
	// No sheet exists in an empty font, so callers must check for null. Drawing and measuring
	// still work, and the width is 0 because the tracking is 0 too.
	EXPECT_EQ( font->getGlyphSheet(), nullptr );
	EXPECT_EQ( font->getMaxAscending(), 0 );
	EXPECT_FALSE( font->isCharacterSupported('a') );
	font->drawString( &m_context, "ab", 0.f, 0.f, game::Anchor() );
	EXPECT_TRUE( draws().empty() );
	EXPECT_EQ( font->getStringWidth("ab", 0, 2), 0 );

	writeContainer( file("long.dat"), [&](content::ContainerWriter& w) {
		abFont().writeChunk( w );
		// Claims one byte more than the body holds, which is enough to reject the file.
		w.setTotalLength( unsigned(w.bodySize() + 1) );
	} );
	EXPECT_EQ( messageOf<io::IOException>([&] {game::BitmapFont f( &m_context, file("long.dat").c_str() );}),
		"Malformed JU3D file: " + file("long.dat") );

	content::FontData missing = abFont();
	missing.image = "nothere.png";
	writeFile( file("missing.dat"), [&](io::OutputStream& out) {missing.writeContainer( out );} );
	// The wording is left open; the message only has to be non-empty.
	EXPECT_NE( messageOf<io::IOException>([&] {game::BitmapFont f( &m_context, file("missing.dat").c_str() );}), "" );

	// A headerless file that announces two glyphs but stops right after the code of the first.
	writeFile( file("cut.dat"), [&](io::OutputStream& out) {
		io::DataOutputStream data( &out );
		data.writeUTF( "glyphs.png" );
		data.writeShort( 0 );
		data.writeShort( 0 );
		data.writeShort( 2 );
		data.writeShort( 'a' );
	} );
	EXPECT_EQ( messageOf<io::IOException>([&] {game::BitmapFont f( &m_context, file("cut.dat").c_str() );}),
		"Unexpected end of file in " + file("cut.dat") + "." );
}
