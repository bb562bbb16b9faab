// The scripts' `res` library, called from Lua chunks, on the recording fake
// context and (for sounds) OpenAL Soft's null backend.

#include "ResourcesFixture.h"

#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/AudioReader.h>
#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <game/CompoSprite.h>
#include <game/LuaResources.h>
#include <lang/Exception.h>
#include <lang/Thread.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <pf/common/LauncherImpl.h>

#include <algorithm>
#include <climits>
#include <set>

using namespace gametest;
using game::Anchor;

namespace
{

// Runs Lua chunks against one resources object and checks the outcome from the C++ side: through
// m_res, through globals the chunk has set, or through the draws the fake context logged.
class LuaResourcesTest : public ResourceFilesTest
{
protected:
	// The order of these members matters: m_lua is built on m_state and must be destroyed before
	// it. m_res is only borrowed from m_lua.
	lua::LuaState		m_state;
	game::LuaResources	m_lua;
	game::Resources*	m_res;

	LuaResourcesTest() : m_lua(&m_state, &m_context), m_res(m_lua.getResources())
	{
		// File names in the chunks, such as 'images/menu_sheet.dat', are relative to this path.
		m_lua.setPath( m_dir.path().c_str() );
	}

	// The chunk is run as well as compiled, so its globals can be read when this returns. An error
	// in it comes out as a C++ exception and fails the test unless failure() catches it.
	void run( const std::string& code )
	{
		m_state.compile( code.c_str(), int(code.size()), "chunk", nullptr );
	}

	/** The message of the exception the chunk throws, "" when it throws none. */
	std::string failure( const std::string& code )
	{
		try
		{
			run( code );
		}
		catch (const lang::Exception& e)
		{
			return e.getMessage().format().c_str();
		}
		return std::string();
	}

	// A global keeps its value from one run() to the next, so a check means something only if the
	// latest chunk has assigned the name anew.
	float number( const char* global )			{return m_state.globals()->getNumber( global );}
	bool boolean( const char* global )			{return m_state.globals()->getBoolean( global );}
	std::string text( const char* global )		{return m_state.globals()->getString( global ).c_str();}

	/** The drawn rectangles of a chunk. */
	std::vector<Draw> drawsOf( const std::string& code )
	{
		// Emptied first, so that draws of earlier chunks or of direct calls on m_res are not
		// counted.
		m_context.clearLog();
		run( code );
		return drawn();
	}

	void loadContent()
	{
		// The files must exist before the chunk names them. In the chunk the sheet comes before
		// the composites, whose parts are looked up among loaded sprites, and font and texts are
		// created before useFont and loadLocale refer to them.
		writeMenuSheet();
		writeHouse();
		writeFont();
		writeTexts();
		run( "res.createSpriteSheet('images/menu_sheet.dat') res.createCompoSpriteSet('images/house.dat')"
			" res.createBitmapFont('fonts/ascii.dat') res.useFont('ascii')"
			" res.createTextGroupSet('texts/texts.dat') res.loadLocale('texts', 'en_EN')" );
	}

	const void* menuImage() const
	{
		// Serves only to compare identity with the image of a logged draw. The sheet must be
		// loaded, since getSpriteSheet gives null for a name it does not have.
		return m_res->getSpriteSheet( "menu_sheet" )->getImage();
	}
};

/** The start of a binding type error. */
std::string typeError( const char* expected, int position, const char* found )
{
	// For example, typeError("NUMBER", 2, "STRING") gives "Excepted type NUMBER at stack position
	// 2 but found STRING". The wording has to match the binding's text letter for letter.
	return std::string("Excepted type ") + expected + " at stack position " + std::to_string(position) +
		" but found " + found;
}

bool startsWith( const std::string& text, const std::string& prefix )
{
	// compare() limits the range to the length of the text, so a text shorter than the prefix
	// gives false and no exception.
	return text.compare( 0, prefix.size(), prefix ) == 0;
}

/** Replaces the launcher's opener for the scope. */
class FakeOpener
{
public:
	std::vector<std::string>	m_urls;
	bool						m_answer = true;

	FakeOpener()
	{
		// The lambda keeps a pointer to this object, so the destructor has to take it out again;
		// left in place, a later call would write into a dead object. For the same reason the
		// object must not be copied or moved.
		pf::LauncherImpl::setOpener( [this](const lang::String& url) {
			m_urls.push_back( url.c_str() );
			return m_answer;
		} );
	}

	~FakeOpener()
	{
		pf::LauncherImpl::setOpener( pf::LauncherImpl::Opener() );
	}
};

} // namespace

TEST_F(LuaResourcesTest, ExactlyTheFunctionsBesidesTheObjectsOwnEntries)
{
	// Each entry becomes a "key:type" string, with tostring() covering the key 0, which is a
	// number. rawequal compares the two tables themselves, without metamethods.
	run( "names = {} for k, v in pairs(res) do names[#names + 1] = tostring(k) .. ':' .. type(v) end"
		" same = rawequal(res, res.this)" );
	lua::LuaTable names = m_state.globals()->getTable( "names" );
	std::set<std::string> got;
	// The array starts at 1 and has no holes, so the first nil ends it. Collecting into a set
	// drops the order, which pairs() does not promise.
	for (int i = 1; !names.isNil(i); ++i)
		got.insert( names.getString(i).c_str() );

	const char* functions[] = {
		"setPath", "createSpriteSheet", "createCompoSpriteSet", "createBitmapFont", "createSystemFont",
		"createTextGroupSet", "createAudioOutput", "createAudioInput", "createAudio", "captureSprite",
		"releaseSpriteSheet", "releaseCompoSpriteSet", "releaseFont", "releaseTextGroupSet", "loadLocale",
		"useLocale", "useFont", "drawSprite", "drawCompoSprite", "drawString", "setClipRect", "getString",
		"playAudio", "stopAudio", "stopAllAudio", "isAudioPlaying", "getSpriteBounds", "getSpritePivot",
		"getCompoSpriteBounds", "getCompoSpriteData", "getStringWidth", "getFontMaxAscending",
		"getFontMaxDescending", "getFontLeading", "getFontTracking", "getFontHeight", "getLocale",
		"startAudioOutput", "stopAudioOutput", "startAudioInput", "stopAudioInput", "setMasterVolume",
		"setTrackVolume", "getTrackVolume", "openURL"};
	// Counted on the array, because a name listed twice would vanish in the set below.
	ASSERT_EQ( sizeof(functions) / sizeof(functions[0]), 45u );
	std::set<std::string> expected = {"0:userdata", "_G:table", "this:table"};
	for (const char* f : functions)
		expected.insert( std::string(f) + ":function" );
	EXPECT_EQ( got, expected );
	EXPECT_TRUE( boolean("same") );
}

TEST_F(LuaResourcesTest, DrawSpriteCalls)
{
	loadContent();
	// Sprite A is 10 by 20 with its pivot at (5, 10), so the default gives 10 - 5 = 5 and 20 - 10
	// = 10. 'BOTTOM' alone changes only y, to 20 - 20 = 0, and leaves x at the pivot. Centring
	// gives the same as the pivot here, because the pivot is the middle.
	const struct {const char* code; Draw expected;} cases[] = {
		// Anchored at the pivot (5, 10) by default, with a dot or a colon.
		{"res.drawSprite('A', 10, 20)",									{nullptr, 5, 10, 0, 0, 10, 20}},
		{"res:drawSprite('A', 10, 20)",									{nullptr, 5, 10, 0, 0, 10, 20}},
		{"res.drawCompoSprite('A', 10, 20)",							{nullptr, 5, 10, 0, 0, 10, 20}},
		{"res.drawSprite('A', 10.5, 20.25)",							{nullptr, 5.5, 10.25, 0, 0, 10, 20}},
		// Stretched with both keywords and a size; a lone third extra is ignored.
		{"res.drawSprite('A', 10, 20, 'TOP', 'LEFT', 64, 32)",			{nullptr, 10, 20, 0, 0, 64, 32}},
		{"res:drawSprite('A', 10, 20, 'TOP', 'LEFT', 64, 32)",			{nullptr, 10, 20, 0, 0, 64, 32}},
		{"res.drawSprite('A', 10, 20, 'TOP', 'LEFT', 64, 32, 'x')",	{nullptr, 10, 20, 0, 0, 64, 32}},
		{"res.drawSprite('A', 10, 20, 'TOP', 'LEFT', 64)",				{nullptr, 10, 20, 0, 0, 10, 20}},
		// Keywords in either order; "" changes nothing.
		{"res.drawSprite('A', 10, 20, 'LEFT', 'TOP')",					{nullptr, 10, 20, 0, 0, 10, 20}},
		{"res.drawSprite('A', 10, 20, 'BOTTOM')",						{nullptr, 5, 0, 0, 0, 10, 20}},
		{"res.drawSprite('A', 10, 20, '', 'RIGHT')",					{nullptr, 0, 10, 0, 0, 10, 20}},
		{"res.drawSprite('A', 10, 20, 'TOP', '')",						{nullptr, 5, 20, 0, 0, 10, 20}},
		{"res:drawSprite('A', 10, 20, 'VCENTER', 'HCENTER')",			{nullptr, 5, 10, 0, 0, 10, 20}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.code );
		Draw expected = c.expected;
		// The rows carry nullptr because the image exists only once the sheet is loaded; the real
		// pointer is filled in here.
		expected.image = menuImage();
		const std::vector<Draw> got = drawsOf( c.code );
		ASSERT_EQ( got.size(), 1u );
		EXPECT_EQ( got[0], expected );
	}

	// An unknown name draws nothing and raises no error, in either call form and with a size.
	EXPECT_TRUE( drawsOf("res.drawSprite('NOPE', 10, 20) res:drawSprite('NOPE', 1, 2, 'TOP', 'LEFT', 3, 4)").empty() );

	// A composite, also with a size, at its own size.
	m_context.clearLog();
	// The direct call gives the reference for the Lua calls. Its draws are copied before drawsOf()
	// clears the log.
	m_res->drawSprite( "HOUSE", 10.f, 20.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT) );
	const std::vector<Draw> house = drawn();
	ASSERT_EQ( house.size(), 2u );
	EXPECT_EQ( drawsOf("res.drawCompoSprite('HOUSE', 10, 20)"), house );
	EXPECT_EQ( drawsOf("res:drawSprite('HOUSE', 10, 20, 'VPIVOT', 'HPIVOT', 500, 500)"), house );
}

TEST_F(LuaResourcesTest, DrawStringStartsAtTopLeft)
{
	loadContent();
	// Sprites start from the pivot, strings from TOP and LEFT. A keyword replaces just the axis it
	// belongs to, whichever comes first; an empty one changes nothing, and the extra 'x' is
	// ignored.
	const struct {const char* code; Anchor anchor;} cases[] = {
		{"res.drawString('texts', 'TITLE', 10, 20)",							Anchor(Anchor::TOP, Anchor::LEFT)},
		{"res.drawString('texts', 'TITLE', 10, 20, 'BOTTOM')",					Anchor(Anchor::BOTTOM, Anchor::LEFT)},
		{"res.drawString('texts', 'TITLE', 10, 20, 'RIGHT', 'BASELINE')",		Anchor(Anchor::BASELINE, Anchor::RIGHT)},
		{"res.drawString('texts', 'TITLE', 10, 20, '', 'HCENTER', 'x')",		Anchor(Anchor::TOP, Anchor::HCENTER)},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.code );
		m_context.clearLog();
		m_res->drawString( "texts", "TITLE", 10.f, 20.f, c.anchor );
		const std::vector<Draw> expected = drawn();
		// One draw for each letter of "Title". The fixed count also keeps two empty logs from
		// passing as equal.
		ASSERT_EQ( expected.size(), 5u );
		EXPECT_EQ( drawsOf(c.code), expected );
	}
	m_context.clearLog();
	// There is no group of this name, so the key itself is drawn.
	run( "res.drawString('none', 'raw', 0, 0)" );
	EXPECT_EQ( drawnText(), "raw" );
}

TEST_F(LuaResourcesTest, BadCallsNameTheirPosition)
{
	loadContent();
	// Positions start at 1 and include the table a colon passes: in res:drawSprite('A', 10, 20,
	// 'TOP', 5) the bad value is number 6. INVALID stands for an absent argument, NIL for a nil
	// that was passed. Text such as '10' is not accepted as a number. With the name '12' after a
	// colon, the table itself is reported at position 1.
	const struct {const char* code; std::string message;} cases[] = {
		{"res.useFont(3)",										typeError("STRING", 1, "NUMBER")},
		{"res:useFont('ascii')",								typeError("STRING", 1, "TABLE")},
		{"res.drawSprite('A', '10', 20)",						typeError("NUMBER", 2, "STRING")},
		{"res:drawSprite('12', 10, 20)",						typeError("STRING", 1, "TABLE")},
		{"res.drawSprite('A', 10)",								typeError("NUMBER", 3, "INVALID")},
		{"res.drawSprite('A', 10, 20, 5)",						typeError("STRING", 4, "NUMBER")},
		{"res:drawSprite('A', 10, 20, 'TOP', 5)",				typeError("STRING", 6, "NUMBER")},
		{"res.drawSprite('A', 10, 20, 'TOP', 'LEFT', 64, nil)",	typeError("NUMBER", 7, "NIL")},
		{"res.drawSprite('A', 10, 20, 'NOPE')",					"Invalid anchor: NOPE"},
		{"res.drawString('texts', 'TITLE', 10)",				typeError("NUMBER", 4, "INVALID")},
		{"res.drawString('texts', 5, 10, 20)",					typeError("STRING", 2, "NUMBER")},
		{"res.createSpriteSheet(5)",							typeError("STRING", 1, "NUMBER")},
		{"res.createSystemFont(nil, true)",						typeError("STRING", 1, "NIL")},
		{"res.createAudio('sounds/tone.wav', 'c', nil)",		typeError("BOOLEAN", 3, "NIL")},
		{"res.createAudio('sounds/tone.wav')",					typeError("STRING", 2, "INVALID")},
		{"res.createAudio('sounds/tone.wav', 'c')",				"Trying to create audio but no audio output has been created"},
		{"res.isAudioPlaying('12')",							typeError("NUMBER", 1, "STRING")},
		{"res.getString('texts', 5)",							typeError("STRING", 2, "NUMBER")},
		{"res.playAudio('c', '1')",								typeError("NUMBER", 2, "STRING")},
		{"res.playAudio('c', 1, nil)",							typeError("BOOLEAN", 3, "NIL")},
		{"res.playAudio('c', 1, false, nil)",					typeError("NUMBER", 4, "NIL")},
		{"res.getSpriteBounds(res, 5)",							typeError("STRING", 2, "NUMBER")},
		{"res.getSpritePivot(5)",								typeError("STRING", 1, "NUMBER")},
		{"res.getCompoSpriteData(1)",							typeError("STRING", 1, "NUMBER")},
		{"res.setClipRect(1, 2, 3)",							typeError("NUMBER", 4, "INVALID")},
		{"res.createAudioOutput(2, 16)",						typeError("NUMBER", 3, "INVALID")},
		{"res.setTrackVolume('1', 0)",							typeError("NUMBER", 1, "STRING")},
		{"res.openURL(5)",										typeError("STRING", 1, "NUMBER")},
		{"res.startAudioOutput()",								"Trying to start audio output but no audio output has been created"},
		{"res.startAudioInput()",								"Trying to start audio input but no audio input has been created"},
		{"res.stopAllAudio()",									"Trying to stop all audio clips but no audio output has been created"},
		{"res.loadLocale('texts', 'fr_FR')",					"Trying to load TextGroup for language not present in data file. Language: \"fr_FR\""},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.code );
		m_context.clearLog();
		const std::string message = failure( c.code );
		// Only the start is compared, as a message may go on after it. The empty draw log shows
		// that the call failed before it drew anything.
		EXPECT_TRUE( startsWith(message, c.message) ) << message;
		EXPECT_TRUE( drawn().empty() );
	}

	// Without a font.
	run( "res.releaseFont('fonts/ascii.dat')" );
	// A second object on the same state takes over the global res, so the next two chunks reach an
	// object on which no font was ever set. The releaseFont call above is still meant for m_lua
	// and has to come first.
	game::LuaResources other( &m_state, &m_context );
	EXPECT_EQ( failure("res.getFontHeight()"), "No font is set while trying to get font height!" );
	EXPECT_EQ( failure("res.getStringWidth('a')"), "No font is set while trying to get string width" );
}

TEST_F(LuaResourcesTest, CreateTakesABooleanSecondArgumentOnly)
{
	writeMenuSheet();
	// The image count is a running total, so the rows depend on their order. The first loads the
	// sheet (1); repeating it with 'yes', 1, nil or false creates no image; true loads it again
	// (2), and so does true with a further argument (3). The system font creates none, so the
	// total stays at 3.
	const struct {const char* code; int images;} cases[] = {
		{"res.createSpriteSheet('images/menu_sheet.dat')",				1},
		{"res.createSpriteSheet('images/menu_sheet.dat', 'yes')",		1},
		{"res.createSpriteSheet('images/menu_sheet.dat', 1)",			1},
		{"res.createSpriteSheet('images/menu_sheet.dat', nil)",		1},
		{"res.createSpriteSheet('images/menu_sheet.dat', false)",		1},
		{"res.createSpriteSheet('images/menu_sheet.dat', true)",		2},
		{"res.createSpriteSheet('images/menu_sheet.dat', true, 5)",	3},
		{"res.createSystemFont('images/menu_sheet.dat', true)",		3},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.code );
		run( c.code );
		EXPECT_EQ( m_context.m_createImageCalls, c.images );
	}

	writeHouse();
	writeFont();
	writeTexts();
	run( "res.createCompoSpriteSet('images/house.dat', 'x') res.createBitmapFont('fonts/ascii.dat', 0)"
		" res.createTextGroupSet('texts/texts.dat', {})" );
	// Lookups use the file name without folder and extension: 'images/house.dat' is found as
	// "house".
	EXPECT_NE( m_res->getCompoSpriteSet("house"), nullptr );
	EXPECT_NE( m_res->getTextGroupSet("texts"), nullptr );
	run( "res.useFont('ascii')" );
	EXPECT_EQ( m_res->getFontName(), lang::String("ascii") );
}

TEST_F(LuaResourcesTest, SizesAndCompositeData)
{
	loadContent();
	game::CompoSprite* house = m_res->getCompoSprite( "HOUSE" );
	// With two arguments the name is read from the second, as the colon form needs. So
	// getSpriteBounds('A', 'NOPE') asks for NOPE and gives 0, 0 like other unknown names.
	run( "w, h = res.getSpriteBounds('A')"
		" cw, ch = res:getSpriteBounds('A')"
		" sw, sh = res.getSpriteBounds('A', 'NOPE')"
		" px, py = res.getSpritePivot('A')"
		" l, t, r, b = res.getCompoSpriteBounds('A')"
		" hl, ht, hr, hb = res:getCompoSpriteBounds('HOUSE')"
		" hw, hh = res.getSpriteBounds('HOUSE')"
		" uw, uh = res.getSpritePivot('NOPE')" );
	EXPECT_EQ( number("w"), 10.f );
	EXPECT_EQ( number("h"), 20.f );
	EXPECT_EQ( number("cw"), 10.f );
	EXPECT_EQ( number("ch"), 20.f );
	EXPECT_EQ( number("sw"), 0.f );
	EXPECT_EQ( number("sh"), 0.f );
	EXPECT_EQ( number("px"), 5.f );
	EXPECT_EQ( number("py"), 10.f );
	// These edges are relative to the pivot: left and top are -5 and -10, right is 10 - 5 = 5 and
	// bottom is 20 - 10 = 10.
	EXPECT_EQ( number("l"), -5.f );
	EXPECT_EQ( number("t"), -10.f );
	EXPECT_EQ( number("r"), 5.f );
	EXPECT_EQ( number("b"), 10.f );
	// The expected values come from the composite itself, so these checks follow a change of the
	// house in the fixture.
	EXPECT_EQ( number("hl"), float(-house->getPivotX()) );
	EXPECT_EQ( number("ht"), float(-house->getPivotY()) );
	EXPECT_EQ( number("hr"), float(house->getWidth() - house->getPivotX()) );
	EXPECT_EQ( number("hb"), float(house->getHeight() - house->getPivotY()) );
	EXPECT_EQ( number("hw"), float(house->getWidth()) );
	EXPECT_EQ( number("uw"), 0.f );

	// Each part is an array of name, x and y. A plain sprite or an unknown name gives an empty
	// table and not nil, so a script can take its length or loop over it without a test.
	run( "d = res.getCompoSpriteData('HOUSE')"
		" text = #d .. ':' .. d[1][1] .. ',' .. d[1][2] .. ',' .. d[1][3] .. ';' .. d[2][1] .. ',' .. d[2][2] .. ',' .. d[2][3]"
		" empty = #res.getCompoSpriteData('A') + #res.getCompoSpriteData('NOPE')"
		" isTable = type(res.getCompoSpriteData('A')) == 'table'" );
	EXPECT_EQ( text("text"), "2:A,0,0;B,20,0" );
	EXPECT_EQ( number("empty"), 0.f );
	EXPECT_TRUE( boolean("isTable") );
}

TEST_F(LuaResourcesTest, TextsAndFonts)
{
	loadContent();
	// useLocale switches the name without loading texts: getLocale gives 'de_DE' at once, yet the
	// next getString throws until loadLocale has run for that language.
	run( "title = res.getString('texts', 'TITLE')"
		" raw = res.getString('none', 'TITLE')"
		" width = res.getStringWidth('abc')"
		" asc = res.getFontMaxAscending() desc = res.getFontMaxDescending()"
		" lead = res.getFontLeading() track = res.getFontTracking() height = res.getFontHeight()"
		" before = res.getLocale() res.useLocale('de_DE') after = res.getLocale()" );
	EXPECT_EQ( text("title"), "Title" );
	EXPECT_EQ( text("raw"), "TITLE" );
	EXPECT_EQ( number("width"), 20.f );
	EXPECT_EQ( number("asc"), 8.f );
	EXPECT_EQ( number("desc"), 2.f );
	EXPECT_EQ( number("lead"), 2.f );
	EXPECT_EQ( number("track"), 1.f );
	// This equals the ascent of 8 plus the descent of 2; the leading of 2 is not counted in.
	EXPECT_EQ( number("height"), 10.f );
	EXPECT_EQ( text("before"), "en_EN" );
	EXPECT_EQ( text("after"), "de_DE" );
	EXPECT_TRUE( startsWith(failure("res.getString('texts', 'TITLE')"),
		"Trying to get TextGroup for language which is not loaded") );
	run( "res.loadLocale('texts', 'de_DE') hello = res.getString('texts', 'HELLO')" );
	EXPECT_EQ( text("hello"), "Hallo" );

	// Releasing takes the path used for creating, while lookups use the short name. Once the group
	// is gone, getString falls back to the key, as for a group that never existed.
	run( "res.releaseTextGroupSet('texts/texts.dat') gone = res.getString('texts', 'HELLO')" );
	EXPECT_EQ( text("gone"), "HELLO" );
	// The sheet can go before the composites made from it, because their parts hold on to their
	// sprites and sheets.
	run( "res.releaseSpriteSheet('images/menu_sheet.dat') res.releaseCompoSpriteSet('images/house.dat')" );
	EXPECT_EQ( m_res->getSpriteSheet("menu_sheet"), nullptr );
	EXPECT_EQ( m_res->getCompoSprite("HOUSE"), nullptr );
}

TEST_F(LuaResourcesTest, ClipRectSumsAreConvertedSafely)
{
	// The script gives x, y, width and height; the rectangle keeps left, top, right and bottom.
	// Each sum is made before its fraction is cut: 1.5 + 10.7 = 12.2 gives 12, where 1 + 10 would
	// give 11. Cutting goes toward zero, so -1.5 + 1 = -0.5 gives 0.
	const struct {const char* code; gr::Rect rect;} cases[] = {
		{"res.setClipRect(1.5, 2.5, 10.7, 20.2)",		gr::Rect(1, 2, 12, 22)},
		{"res.setClipRect(-1.5, -2.5, 1, 1)",			gr::Rect(-1, -2, 0, -1)},
		{"res.setClipRect(0/0, 1e30, -1e30, 5)",		gr::Rect(0, INT_MAX, 0, INT_MAX)},
		{"res.setClipRect(-1e30, 0, 1/0, -1/0)",		gr::Rect(INT_MIN, 0, INT_MAX, INT_MIN)},
	};
	// Values beyond the range of int end at INT_MIN or INT_MAX, and NaN becomes 0. NaN plus -1e30
	// is still NaN, so the right edge in the third row is 0 as well. A plain C++ cast of such
	// values would be undefined.
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.code );
		run( c.code );
		EXPECT_EQ( m_res->getClipRect(), c.rect );
		EXPECT_EQ( m_context.getRenderState2D().m_clipRect, c.rect );
	}
}

TEST_F(LuaResourcesTest, CaptureAndPath)
{
	writeMenuSheet();
	// The captured picture can be used as a sprite within the same chunk.
	run( "res.captureSprite('SHOT') w = res.getSpriteBounds('SHOT')" );
	EXPECT_EQ( number("w"), 1024.f );

	// No sheet has been created in this test so far, so the next call has to open the file and
	// cannot fall back on a loaded one.
	run( "res.setPath('')" );
	EXPECT_TRUE( startsWith(failure("res.createSpriteSheet('images/menu_sheet.dat')"), "Failed to open") );
	// The path now ends in images, so the name goes without the folder; the sheet is still found
	// as "menu_sheet".
	run( "res.setPath('" + m_dir.path() + "/images') res.createSpriteSheet('menu_sheet.dat')" );
	EXPECT_NE( m_res->getSpriteSheet("menu_sheet"), nullptr );
}

TEST_F(LuaResourcesTest, AudioCalls)
{
	// 1.5 s: long enough to find the voice on its track before it ends.
	writeBytes( path("sounds/tone.wav"), audiotest::wav16(audiotest::sine16(440, 1.5, 44100, 2), 2, 44100) );
	// With no output these calls do not throw: the track volume reads 0, setting and stopping pass
	// quietly, and playAudio gives -1. Starting an output that was not created is an error, as
	// BadCallsNameTheirPosition checks.
	run( "v = res.getTrackVolume(3) res.setTrackVolume(0.5, 3) res.stopAudioOutput() res.setMasterVolume(0.3)"
		" missing = res.playAudio('tone')" );
	EXPECT_EQ( number("v"), 0.f );
	EXPECT_EQ( number("missing"), -1.f );
	EXPECT_EQ( m_lua.getMasterVolume(), 0.f );

	run( "res.createAudioOutput(2, 16, 44100) res.createAudioInput(1, 16, 22050)" );
	ASSERT_NE( m_res->getAudioOutput(), nullptr );
	ASSERT_NE( m_res->getAudioInput(), nullptr );
	// The 0.3 set earlier is not carried over to the new output; the getter gives -1 until a
	// master volume is set.
	EXPECT_EQ( m_lua.getMasterVolume(), -1.f );
	EXPECT_EQ( m_res->getAudioOutput()->format(), audio::AudioConfiguration(2, 16, 44100) );
	// From here on clips have to play for real. The checks above need no device and have already
	// run.
	if (!m_res->getAudioOutput()->impl()->hasDevice())
		GTEST_SKIP() << "no OpenAL device";

	// Two arguments stream; false reads the file whole.
	run( "res.createAudio('sounds/tone.wav', 'streamed') res.createAudio('sounds/tone.wav', 'whole', false)"
		" res.createAudio('sounds/tone.wav', 'also', true)" );
	// A streamed clip reads the WAV file (data from byte 44), a whole one its PCM in memory.
	EXPECT_EQ( m_res->getAudioClip("streamed")->reader()->dataOffset(), 44 );
	EXPECT_EQ( m_res->getAudioClip("also")->reader()->dataOffset(), 44 );
	EXPECT_EQ( m_res->getAudioClip("whole")->reader()->dataOffset(), 0 );

	// The output is started before anything is played. isAudioPlaying takes a handle or a clip
	// name and answers false for a table, nil or an unknown name. After the name, playAudio takes
	// volume, loop and track, so 'streamed' loops on track 2 at volume 0.5.
	run( "res.startAudioOutput() res.startAudioInput() res.setMasterVolume(0.5)"
		" res.setTrackVolume(0.25, 3) tv = res.getTrackVolume(3)"
		" h = res.playAudio('whole') playing = res.isAudioPlaying(h) byName = res.isAudioPlaying('whole')"
		" other = res.isAudioPlaying({}) none = res.isAudioPlaying(nil) unknown = res.isAudioPlaying('nothing')"
		" h2 = res.playAudio('streamed', 0.5, true, 2)" );
	EXPECT_EQ( m_lua.getMasterVolume(), 0.5f );
	EXPECT_EQ( number("tv"), 0.25f );
	EXPECT_GE( number("h"), 0.f );
	EXPECT_TRUE( boolean("playing") );
	EXPECT_TRUE( boolean("byName") );
	EXPECT_FALSE( boolean("other") );
	EXPECT_FALSE( boolean("none") );
	EXPECT_FALSE( boolean("unknown") );
	audio::AudioOutput* output = m_res->getAudioOutput();
	EXPECT_EQ( output->getPlayingClipCount(0), 1 );
	EXPECT_EQ( output->getPlayingClipCount(2), 1 );
	// The eight tracks are numbered from 0 to 7.
	EXPECT_TRUE( startsWith(failure("res.getTrackVolume(9)"), "Track 9 out of bounds! Range [0-7]") );

	// Defaults: volume 1, no loop, track 0 (the clip plays to its end).
	const int handle = int( number("h") );
	bool ended = false;
	// Gives up after 1600 rounds of sleep(5), so a clip that kept looping would fail the check
	// below and not hang the test.
	for (int waited = 0; waited < 8000 && !ended; waited += 5)
	{
		ended = !output->isClipPlaying( handle );
		lang::Thread::sleep( 5 );
	}
	EXPECT_TRUE( ended );
	// Both clips come from the same file, so this one still playing after the other has ended
	// shows that its loop argument took effect.
	EXPECT_TRUE( output->isClipPlaying(int(number("h2"))) );

	// The clip is stopped by name and then asked for by handle. Stopping a name that is not known
	// is no error.
	run( "res.stopAudio('streamed') still = res.isAudioPlaying(h2) res.stopAllAudio() res.stopAudio('nothing')"
		" res.stopAudioInput() res.stopAudioOutput()" );
	EXPECT_FALSE( boolean("still") );
	// The pointer can still be used, because stopping the output does not destroy it.
	EXPECT_FALSE( output->isStarted() );
}

TEST_F(LuaResourcesTest, OpenURLReachesTheLauncher)
{
	FakeOpener opener;
	run( "ok = res.openURL('http://example.org/a?b=c&d=%20e')" );
	// The text arrives unchanged, with its query and %20 as written.
	ASSERT_EQ( opener.m_urls, (std::vector<std::string>{"http://example.org/a?b=c&d=%20e"}) );
	EXPECT_TRUE( boolean("ok") );

	// Whatever the opener answers is what openURL returns to the script.
	opener.m_answer = false;
	run( "ok = res.openURL('https://example.org/')" );
	EXPECT_EQ( opener.m_urls.size(), 2u );
	EXPECT_FALSE( boolean("ok") );

	// Text that is not an absolute URL never reaches the system.
	opener.m_answer = true;
	// The opener would answer true here, so the false result and the unchanged count both show
	// that it was not asked.
	run( "ok = res.openURL('-x http://example.org/')" );
	EXPECT_EQ( opener.m_urls.size(), 2u );
	EXPECT_FALSE( boolean("ok") );
}

TEST_F(LuaResourcesTest, TheGlobalIsTheObjectsTable)
{
	EXPECT_EQ( m_lua.getResources(), m_res );
	run( "t = type(res) f = type(res.drawSprite)" );
	EXPECT_EQ( text("t"), "table" );
	EXPECT_EQ( text("f"), "function" );
	m_lua.setPath( "/nowhere" );
	EXPECT_EQ( m_res->getSpriteSheet("x"), nullptr );

	// The global holds the object's own table, set raw: globals whose
	// __newindex would keep new names out (and note them) do not see it.
	auto holdsOwnTable = []( lua::LuaState& state, const game::LuaResources& object )
	{
		// The raw read skips metamethods and sees only what is stored in the globals. After
		// pushTable the object's table is at -1 and the global at -2; popping both leaves the
		// stack as it was.
		lua_State* L = state.getState();
		lua_pushstring( L, "res" );
		lua_rawget( L, LUA_GLOBALSINDEX );
		lua::LuaState::pushTable( L, &object );
		const bool same = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
		lua_pop( L, 2 );
		return same;
	};
	EXPECT_TRUE( holdsOwnTable(m_state, m_lua) );
	// Declared before the object built on it, so that it is destroyed after it.
	lua::LuaState guarded;
	const std::string guard = "setmetatable(_G, {__newindex = function(t, k) rawset(t, 'refused', k) end})";
	// __newindex is called only for names not yet in the table, so the guard must be set before
	// the object is built. An ordinary assignment would store 'res' under refused and leave res
	// nil.
	guarded.compile( guard.c_str(), int(guard.size()), "guard", nullptr );
	game::LuaResources other( &guarded, &m_context );
	EXPECT_TRUE( holdsOwnTable(guarded, other) );
	EXPECT_TRUE( guarded.globals()->isNil("refused") );
}
