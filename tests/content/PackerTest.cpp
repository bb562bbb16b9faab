/*
 * Packs small JSON descriptions into a temporary folder and loads the results back through the
 * game's own classes, so writer and readers are held to the same formats. One test covers a sample
 * with sheets, a font, composites and texts, another compares extruded sprites pixel by pixel, and
 * a third checks complete error messages and looks for leftover files. Where JU_PACK is defined, a
 * fourth test hands the same sample to the command-line program. Sheets are loaded through a fake
 * graphics context, whose image memory the tests read as 32-bit ARGB values. The composites take
 * their sprites from the sheet loaded earlier in the same test, so that order matters.
 */
#include "../game/ContentFixture.h"

#include <content/BuiltinFont.h>
#include <content/Packer.h>
#include <game/BitmapFont.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <lang/Ptr.h>

#include "support/process/ChildProcess.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace gametest;

namespace
{

const char* SAMPLE = R"({"files": [
	{"kind": "sheet", "out": "images/menu.dat", "image": "menu.png", "canvas": [128, 64],
	 "background": [0, 0, 0, 0],
	 "sprites": [{"name": "BUTTON", "rect": [0, 0, 48, 24], "pivot": [24, 12], "color": [200, 50, 50], "label": "Go"},
	             {"name": "ICON", "rect": [48, 0, 16, 16]}],
	 "draw": [{"op": "rect", "rect": [100, 40, 4, 4], "color": [1, 2, 3]},
	          {"op": "circle", "center": [10, 50], "radius": 3, "color": [4, 5, 6]},
	          {"op": "line", "from": [20, 50], "to": [30, 50], "width": 2, "color": [7, 8, 9]},
	          {"op": "polygon", "points": [[40, 40], [50, 40], [40, 50]], "color": [10, 11, 12]},
	          {"op": "gradient", "rect": [60, 40, 2, 3], "from": [0, 0, 0], "to": [200, 100, 50]},
	          {"op": "ellipse", "center": [80, 50], "radii": [4, 2], "color": [13, 14, 15]},
	          {"op": "noise", "rect": [0, 0, 48, 24], "amount": 0}]},
	{"kind": "sheet", "form": "headerless", "out": "images/old.dat", "image": "menu.png",
	 "sprites": [{"name": "OLD", "rect": [1, 2, 3, 4], "pivot": [-1, -2]}]},
	{"kind": "font", "out": "fonts/small.dat", "image": "small.png", "chars": "AB ab\u00e4", "scale": 2,
	 "tracking": 1, "leading": 4},
	{"kind": "compo", "out": "images/house.dat", "version": 2,
	 "composites": [{"name": "HOUSE", "parts": [{"sprite": "BUTTON", "offset": [0, 0]},
	                                            {"sprite": "ICON", "offset": [30, 5]}],
	                 "extras": [{"sprite": "X", "offset": [1, 1]}]}]},
	{"kind": "text", "out": "text/texts.dat", "locales": ["en", "fi"],
	 "texts": {"HELLO": {"en": "Hello", "fi": "Hei"}, "CANCEL": {"en": "Cancel", "fi": "Peruuta"}}},
	{"kind": "text", "form": "older", "out": "text/old.dat", "locales": ["en", "fi", "sv"],
	 "texts": {"HELLO": {"en": "Hello", "fi": "Hei", "sv": "Hej"}}}
]})";

// Lets the composite loader look up its parts by name in one loaded sheet.
class Provider : public game::SpriteProvider
{
public:
	// A plain pointer that getSprite follows without a check, so it must be set before the
	// provider is handed to a loader.
	game::SpriteSheet* m_sheet = nullptr;
	game::Sprite* getSprite( const lang::String& name ) override	{return m_sheet->getSprite( name );}
};

} // namespace

TEST(PackerTest, SampleDescriptionReadsBack)
{
	TempFolder dir;
	content::Packer packer( dir.path() );
	// The text is passed in memory; the second argument is the name that error messages begin
	// with, as the error cases below show.
	packer.packText( SAMPLE, "sample.json" );
	// Six .dat files plus two images, menu.png and small.png. The headerless sheet has no canvas
	// and so adds no image of its own.
	EXPECT_EQ( packer.written().size(), 8u );

	testgr::FakeContext context;
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet( &context, dir.file("images/menu.dat").c_str() );
	EXPECT_EQ( sheet->getWidth(), 128 );
	EXPECT_EQ( sheet->getHeight(), 64 );
	const game::Sprite* button = sheet->getSprite( "BUTTON" );
	// ASSERT rather than EXPECT, because the lines below would dereference a null sprite.
	ASSERT_NE( button, nullptr );
	EXPECT_EQ( button->getWidth(), 48 );
	EXPECT_EQ( button->getPivotX(), 24 );
	EXPECT_EQ( button->getPivotY(), 12 );
	// The image: the button's fill, its label, the extra rectangle.
	testgr::FakeImage* image = static_cast<testgr::FakeImage*>( sheet->getImage() );
	// One 32-bit value per pixel, in rows of 128, the canvas width: pixel (x, y) is at y * 128 +
	// x.
	const uint32_t* pixels = reinterpret_cast<const uint32_t*>( image->pixels() );
	// The button's colour [200, 50, 50] is C8, 32, 32 in hex, with full alpha in front. The noise
	// operation covers the same rectangle, but its amount of 0 must leave the fill as it was.
	EXPECT_EQ( pixels[0], 0xFFC83232u );
	EXPECT_EQ( pixels[41 * 128 + 101], 0xFF010203u );
	EXPECT_EQ( pixels[50 * 128 + 10], 0xFF040506u );
	EXPECT_EQ( pixels[50 * 128 + 25], 0xFF070809u );
	// The triangle's slanted edge runs along x + y = 90. Pixel (41, 41) sums to 82 and is filled;
	// (49, 49) sums to 98 and stays background, although it lies within the triangle's bounding
	// box.
	EXPECT_EQ( pixels[41 * 128 + 41], 0xFF0A0B0Cu );
	EXPECT_EQ( pixels[49 * 128 + 49], 0u );
	// The far corner of the 2 x 3 gradient must reach the "to" colour exactly: [200, 100, 50] is
	// C8, 64, 32.
	EXPECT_EQ( pixels[42 * 128 + 61], 0xFFC86432u );
	// Three pixels right of the centre is inside the horizontal radius of 4. Two rows further
	// down, 9/16 + 4/4 exceeds 1, so that pixel is outside the ellipse.
	EXPECT_EQ( pixels[50 * 128 + 83], 0xFF0D0E0Fu );
	EXPECT_EQ( pixels[52 * 128 + 83], 0u );
	EXPECT_EQ( pixels[30 * 128 + 30], 0u );
	// The label gives no colour, so its text is expected in opaque black. Only a minimum is
	// required, which leaves the test independent of the exact glyph shapes and label position.
	int labelPixels = 0;
	for (int y = 0; y < 24; ++y)
		for (int x = 0; x < 48; ++x)
			labelPixels += pixels[y * 128 + x] == 0xFF000000u;
	EXPECT_GT( labelPixels, 10 );

	lang::Ptr<game::SpriteSheet> old = new game::SpriteSheet( &context, dir.file("images/old.dat").c_str() );
	ASSERT_NE( old->getSprite("OLD"), nullptr );
	// The negative pivot must come back with its sign, in the headerless form too.
	EXPECT_EQ( old->getSprite("OLD")->getPivotY(), -2 );

	lang::Ptr<game::BitmapFont> font = new game::BitmapFont( &context, dir.file("fonts/small.dat").c_str() );
	EXPECT_EQ( font->getMaxAscending(), 14 );
	EXPECT_EQ( font->getMaxDescending(), 4 );
	EXPECT_EQ( font->getLeading(), 4 );
	EXPECT_EQ( font->getTracking(), 1 );
	// Characters without a glyph in the font are dropped: "c" and "!" go, while the two-byte UTF-8
	// sequence for U+00E4 is kept whole.
	EXPECT_EQ( font->filter("Abc\xC3\xA4!"), "Ab\xC3\xA4" );
	// Two glyphs of 10 pixels at scale 2, with the tracking of 1 added between them but not after
	// the last.
	EXPECT_EQ( font->getStringWidth("AB", 0, 2), 10 + 10 + 1 );
	EXPECT_EQ( font->getStringWidth(" ", 0, 1), content::BuiltinFont::width(' ') * 2 );

	Provider provider;
	// The sheet and the provider are declared before the composite set, so both are destroyed
	// after it.
	provider.m_sheet = sheet;
	lang::Ptr<game::CompoSpriteSet> compos = new game::CompoSpriteSet( dir.file("images/house.dat").c_str(), &provider );
	game::CompoSprite* house = compos->getCompoSprite( "HOUSE" );
	ASSERT_NE( house, nullptr );
	// Only the two parts count; the entry under "extras" does not.
	EXPECT_EQ( house->getSpriteCount(), 2 );
	// A part spans from its offset minus its pivot. BUTTON, with pivot (24, 12) at offset (0, 0),
	// starts at (-24, -12); ICON has no pivot given and starts at its offset (30, 5). The total is
	// 46 + 24 = 70 wide and 21 + 12 = 33 high.
	EXPECT_EQ( house->getWidth(), 70 );		// -24 .. 24 and 30 .. 46
	EXPECT_EQ( house->getHeight(), 33 );	// -12 .. 12 and 5 .. 21

	lang::Ptr<game::TextGroupSet> texts = new game::TextGroupSet( dir.file("text/texts.dat").c_str() );
	// The locale codes are loaded before a group is requested by its code.
	texts->loadLocaleCodes();
	EXPECT_EQ( texts->loadTextGroup("fi")->get("CANCEL"), "Peruuta" );
	lang::Ptr<game::TextGroupSet> older = new game::TextGroupSet( dir.file("text/old.dat").c_str() );
	older->loadLocaleCodes();
	EXPECT_EQ( older->getLocales().size(), 3 );
	EXPECT_EQ( older->loadTextGroup("sv")->get("HELLO"), "Hej" );
}

// With "extrude", each sprite is copied from the canvas into an image of its
// own layout (rows in the listed order, each sprite inside a border of the
// given width) whose border repeats the sprite's edge pixels; what lies
// around a sprite on the canvas stays out.
TEST(PackerTest, ExtrudedSpritesRepeatTheirEdgesIntoTheirBorders)
{
	TempFolder dir;
	content::Packer packer( dir.path() );
	// Later operations paint over earlier ones: the canvas is first filled with grey, then A gets
	// two marked pixels and B a coloured first and last row. Since A and B touch at x = 3, a
	// border taken from the canvas around a sprite would show the neighbour's colours.
	packer.packText( R"({"kind": "sheet", "out": "s.dat", "image": "s.png", "canvas": [8, 4], "extrude": 1,
		"background": [0, 0, 0, 0],
		"sprites": [{"name": "A", "rect": [0, 0, 3, 2], "pivot": [1, 2]}, {"name": "B", "rect": [3, 0, 2, 4]}],
		"draw": [{"op": "rect", "rect": [0, 0, 8, 4], "color": [9, 9, 9]},
		         {"op": "rect", "rect": [0, 0, 1, 1], "color": [10, 0, 0]},
		         {"op": "rect", "rect": [2, 1, 1, 1], "color": [20, 0, 0]},
		         {"op": "rect", "rect": [3, 0, 2, 1], "color": [0, 30, 0]},
		         {"op": "rect", "rect": [3, 3, 2, 1], "color": [0, 40, 0]}]})", "s.json" );

	testgr::FakeContext context;
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet( &context, dir.file("s.dat").c_str() );
	// A (5 x 4 with its border) first; B (4 x 6) does not fit beside it in 8 pixels: the next row.
	EXPECT_EQ( sheet->getWidth(), 8 );
	// The two rows take 4 + 6 = 10 pixels; the image is 16 high.
	EXPECT_EQ( sheet->getHeight(), 16 );
	const game::Sprite* a = sheet->getSprite( "A" );
	const game::Sprite* b = sheet->getSprite( "B" );
	ASSERT_NE( a, nullptr );
	ASSERT_NE( b, nullptr );
	EXPECT_EQ( a->getPositionInSheetX(), 1 );
	EXPECT_EQ( a->getPositionInSheetY(), 1 );
	EXPECT_EQ( a->getWidth(), 3 );
	EXPECT_EQ( a->getHeight(), 2 );
	// Pivots are relative to the sprite, so moving it into the new layout leaves them unchanged.
	EXPECT_EQ( a->getPivotX(), 1 );
	EXPECT_EQ( a->getPivotY(), 2 );
	EXPECT_EQ( b->getPositionInSheetX(), 1 );
	// A's row is 4 high and B's own border adds 1.
	EXPECT_EQ( b->getPositionInSheetY(), 5 );

	const uint32_t* pixels = reinterpret_cast<const uint32_t*>(
		static_cast<testgr::FakeImage*>(sheet->getImage())->pixels() );
	auto at = [&]( int x, int y ) {return pixels[y * 8 + x];};
	const uint32_t GREY = 0xFF090909u, RED1 = 0xFF0A0000u, RED2 = 0xFF140000u, GREEN3 = 0xFF001E00u,
		GREEN4 = 0xFF002800u;
	// A's rows with its border: its top-left pixel in the corner and along both edges.
	const uint32_t rowsOfA[4][5] =
	{
		{RED1, RED1, GREY, GREY, GREY},
		{RED1, RED1, GREY, GREY, GREY},
		{GREY, GREY, GREY, RED2, RED2},
		{GREY, GREY, GREY, RED2, RED2},
	};
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 5; ++x)
			EXPECT_EQ( at(x, y), rowsOfA[y][x] ) << x << ", " << y;
	// Beside A, the background; B's border repeats its first and last rows.
	EXPECT_EQ( at(5, 0), 0u );
	// B's block is 4 wide and starts at y = 4: border, first row at 5, grey rows at 6 and 7, last
	// row at 8, border at 9. Its rows are each a single colour, so the side borders match too, and
	// y = 10 is already background.
	for (int x = 0; x < 4; ++x)
	{
		EXPECT_EQ( at(x, 4), GREEN3 ) << x;
		EXPECT_EQ( at(x, 5), GREEN3 ) << x;
		EXPECT_EQ( at(x, 6), GREY ) << x;
		EXPECT_EQ( at(x, 8), GREEN4 ) << x;
		EXPECT_EQ( at(x, 9), GREEN4 ) << x;
		EXPECT_EQ( at(x, 10), 0u ) << x;
	}
	EXPECT_EQ( at(4, 6), 0u );
}

TEST(PackerTest, DescriptionErrorsNameTheEntry)
{
	TempFolder dir;
	content::Packer packer( dir.path() );
	// The expected text is compared in full, including the source name and, for most cases, the
	// entry's index and output path. An image path is taken relative to the folder of "out": with
	// "a/b.dat", the image "../../x.png" becomes "../x.png", which leaves the output folder and is
	// reported in that form.
	const struct
	{
		// A list of entries or, as in the "movie" case, one object on its own.
		const char*	json;
		const char*	message;
	} cases[] =
	{
		{"[1,", "d.json: not valid JSON"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\"}]", "d.json: entry 0 (a.dat): missing \"image\""},
		{"{\"kind\": \"movie\", \"out\": \"a.dat\"}", "d.json: unknown \"kind\" \"movie\" (sheet, font, compo or text)"},
		{"[{\"kind\": \"sheet\", \"out\": \"../a.dat\", \"image\": \"a.png\"}]",
			"d.json: entry 0 (../a.dat): \"../a.dat\" must be a relative file path that stays inside the output folder"},
		{"[{\"kind\": \"sheet\", \"out\": \"/tmp/a.dat\", \"image\": \"a.png\"}]",
			"d.json: entry 0 (/tmp/a.dat): \"/tmp/a.dat\" must be a relative file path that stays inside the output folder"},
		{"[{\"kind\": \"sheet\", \"out\": \"a/b.dat\", \"image\": \"../../x.png\", \"canvas\": [4, 4]}]",
			"d.json: entry 0 (a/b.dat): \"../x.png\" must be a relative file path that stays inside the output folder"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"sprites\": [{\"name\": \"A\", \"rect\": [0, 0, 1]}]}]",
			"d.json: entry 0 (a.dat): \"rect\" must be an array of 4 numbers"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"sprites\": [{\"name\": \"A\", \"rect\": [0, 0, 1, 40000]}]}]",
			"d.json: entry 0 (a.dat): Sprite height 40000 does not fit 16 bits"},
		{"[{\"kind\": \"font\", \"out\": \"f.dat\", \"image\": \"f.png\", \"chars\": \"\\u263a\"}]",
			"d.json: entry 0 (f.dat): no built-in glyph for U+263A"},
		{"[{\"kind\": \"font\", \"out\": \"f.dat\", \"image\": \"f.png\", \"chars\": \"AB\", \"scale\": 8, \"canvas\": [200, 30]}]",
			"d.json: entry 0 (f.dat): the glyphs do not fit the canvas height"},
		{"[{\"kind\": \"text\", \"out\": \"t.dat\", \"locales\": [\"en\", \"fi\"], \"texts\": {\"A\": {\"en\": \"a\"}}}]",
			"d.json: entry 0 (t.dat): text \"A\" has no \"fi\" string"},
		{"[{\"kind\": \"compo\", \"out\": \"c.dat\", \"version\": 3, \"composites\": []}]",
			"d.json: entry 0 (c.dat): \"version\" is 1 or 2"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"canvas\": [4, 4], \"draw\": [{\"op\": \"blur\"}]}]",
			"d.json: entry 0 (a.dat): unknown drawing operation \"blur\""},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"canvas\": [4, 4], \"draw\": [{\"op\": \"polygon\", \"points\": [[0, 0], [1, 1]]}]}]",
			"d.json: entry 0 (a.dat): \"points\" must be an array of at least 3 points [x, y]"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"canvas\": [4, 4], \"draw\": [{\"op\": \"circle\", \"center\": [1, \"x\"], \"radius\": 1}]}]",
			"d.json: entry 0 (a.dat): \"center\" must be a number from -1000000 to 1000000"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"canvas\": [4, 4], \"draw\": [{\"op\": \"gradient\", \"rect\": [0, 0, 4, 4], \"direction\": \"diagonal\"}]}]",
			"d.json: entry 0 (a.dat): \"direction\" must be \"vertical\" or \"horizontal\""},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"canvas\": [4, 4], \"draw\": [{\"op\": \"noise\", \"rect\": [0, 0, 4, 4], \"cell\": 0}]}]",
			"d.json: entry 0 (a.dat): \"cell\" lies in 1 to 4096"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"canvas\": [4, 4], \"background\": [1, 2, 300]}]",
			"d.json: entry 0 (a.dat): \"background\" components lie in 0 to 255"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"extrude\": 1}]",
			"d.json: entry 0 (a.dat): \"extrude\" needs a \"canvas\" to draw the sprites on"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"canvas\": [4, 4], \"extrude\": 65}]",
			"d.json: entry 0 (a.dat): \"extrude\" lies in 0 to 64"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"canvas\": [4, 4], \"extrude\": 2, \"sprites\": [{\"name\": \"A\", \"rect\": [0, 0, 0, 4]}]}]",
			"d.json: entry 0 (a.dat): sprite \"A\" must be 1 to 16380 pixels wide and high to be extruded"},
		{"[{\"kind\": \"sheet\", \"out\": \"a.dat\", \"image\": \"a.png\", \"canvas\": [4, 4], \"extrude\": 1, \"sprites\": [{\"name\": \"A\", \"rect\": [0, 0, 9000, 9000]}, {\"name\": \"B\", \"rect\": [0, 0, 9000, 9000]}]}]",
			"d.json: entry 0 (a.dat): the extruded sprites need an image higher than 16384 pixels"},
	};
	// One packer takes all cases in turn, so it must stay usable after a failure. Some limits
	// follow from sizes: a height of 40000 would fit an unsigned 16-bit value but not a signed
	// one, a border of 2 on both sides leaves 16380 of 16384 pixels, and two sprites of 9000 with
	// borders of 1 need 2 * 9002 = 18004 when stacked.
	for (const auto& c : cases)
		EXPECT_EQ( messageOf<lang::Exception>([&] {packer.packText( c.json, "d.json" );}), c.message ) << c.json;
	EXPECT_FALSE( std::filesystem::exists(dir.path() + "/../a.dat") );
	// Nothing is left of entries that failed.
	EXPECT_FALSE( std::filesystem::exists(dir.file("a.dat")) );
	// The text entry fails on a missing translation, and that must not leave a partial file
	// either.
	EXPECT_FALSE( std::filesystem::exists(dir.file("t.dat")) );
}

#ifdef JU_PACK
namespace
{

// Runs ju-pack with arguments (no shell), its messages dropped; its exit status, or -1.
int pack( const std::vector<std::string>& arguments )
{
	return testprocess::exitStatusOf( JU_PACK, arguments );
}

} // namespace

TEST(PackerTest, Command)
{
	TempFolder dir;
	{
		// The inner block closes the stream, so the whole description is on disk before the child
		// process opens it.
		std::ofstream description( dir.file("d.json") );
		description << SAMPLE;
	}
	// The test does not create this folder; the command has to.
	const std::string out = dir.file( "out" );
	EXPECT_EQ( pack({dir.file("d.json"), out}), 0 );
	// The image is written beside its .dat file, in the "fonts" folder.
	EXPECT_TRUE( std::filesystem::exists(out + "/fonts/small.png") );
	EXPECT_TRUE( std::filesystem::exists(out + "/text/old.dat") );
	// An unreadable description and an empty argument list must both be reported through the exit
	// status.
	EXPECT_NE( pack({dir.file("missing.json"), out}), 0 );
	EXPECT_NE( pack({}), 0 );
}
#endif
