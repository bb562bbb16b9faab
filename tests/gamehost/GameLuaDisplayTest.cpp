// The on-screen display: text blocks, word wrapping, boxes, rectangles and
// lines, the 2D state natives, the sling scope, trajectories and sprite images.
#include "SceneFixture.h"

#include <game/IFont.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace gamehosttest;

namespace
{

// Sets up a host with one sprite sheet and one font, and reads results from the test context's log
// of draw calls. Each logged call carries a copy of the 2D state it was drawn with, so tests can
// check the state during a call as well as after it.
class DisplayTest : public SceneFixture
{
protected:
	void SetUp() override
	{
		SceneFixture::SetUp();
		makeHost();
		// Each entry is a name, width, height and pivot. The sprites lie side by side in this
		// order: the widths before BLOCK add up to 60, which the textured rectangle test relies
		// on, so a sprite added before BLOCK would change that test.
		addSheet("ui", {
			{"TM", 10, 4, 0, 0}, {"BM", 10, 6, 0, 0}, {"L", 3, 10, 0, 0}, {"R", 5, 10, 0, 0},
			{"TL", 4, 4, 1, 1}, {"TR", 4, 4, 1, 1}, {"BL", 4, 4, 1, 1}, {"BR", 4, 4, 1, 1}, {"C", 10, 10, 0, 0},
			{"PARTICLE_SLINGDOT", 6, 6, 3, 3}, {"BLOCK", 40, 20, 20, 10},
		});
		addFont();
		// Drops whatever the setup drew or logged, so that the counts in a test start at zero.
		m_context->clearLog();
	}

	/** The lines of clippedText and its widest line, as "a|b|c (30)". */
	std::string clipped( const std::string& text, const std::string& width )
	{
		// The text ends up inside a Lua string, so escapes such as \n are resolved by Lua. The
		// width is passed as source text, which lets a case write 0/0 for NaN.
		run("clipText('none', '" + text + "', " + width + ")");
		return eval("_G.table.concat(clippedText.lines, '|') .. ' (' .. clippedText.widestLine .. ')'");
	}

	/** The glyph draws of one call, as x, y, state scale, angle, pivot and alpha. */
	std::vector<std::vector<double>> glyphs() const
	{
		// Tests pick values by position: 0 and 1 are x and y, 4 the angle, 5 and 6 the pivot, 7
		// the alpha and 8 the x translation.
		std::vector<std::vector<double>> out;
		for (const testgr::Call* c : m_context->calls("Image::draw"))
			out.push_back({c->args[0], c->args[1], c->state.m_scale.x, c->state.m_scale.y, c->state.m_angle,
				c->state.m_pivot.x, c->state.m_pivot.y, c->state.m_alpha, c->state.m_translation.x});
		return out;
	}

	/** What drawString draws at (x, y) with the anchor under the current state. */
	std::vector<std::vector<double>> reference( const char* text, float x, float y, game::Anchor anchor )
	{
		// This clears the log before and after drawing and leaves FONT_BASIC as the current font.
		// A test must therefore collect its own glyphs before asking for a reference.
		m_context->clearLog();
		resources()->useFont("FONT_BASIC");
		resources()->drawString("none", text, x, y, anchor);
		std::vector<std::vector<double>> out = glyphs();
		m_context->clearLog();
		return out;
	}

	// This is the live state, so writes through it affect the next draw and reads show what the
	// last call left behind.
	gr::RenderState2D& state()		{return m_context->getRenderState2D();}
};

} // namespace

// Rectangles, lines and the 2D state ------------------------------------------------

TEST_F(DisplayTest, DrawRectResetsTheStateUnlessKept)
{
	run("setRenderState(5, 6, 2, 2)");
	run("drawRect(1, 0, 0, 1, 10, 20, 30, 60, false)");
	const testgr::Call* fill = m_context->calls("fillRect2D")[0];
	// The script passes two corners and the fill gets a size: 30 - 10 = 20 wide and 60 - 20 = 40
	// high. The final false makes the call reset the state set just before.
	EXPECT_EQ(fill->args, (std::vector<double>{0xFFFF0000u, 10, 20, 20, 40}));
	EXPECT_EQ(fill->state.m_translation.x, 0.f);
	EXPECT_EQ(fill->state.m_scale.x, 1.f);
	EXPECT_EQ(fill->state.m_clipRect.left(), -32000);
	EXPECT_EQ(fill->state.m_clipRect.bottom(), 32000);
	EXPECT_EQ(fill->state.m_srcBlend, 1);
	EXPECT_EQ(fill->state.m_dstBlend, 5);

	m_context->clearLog();
	run("setRenderState(5, 6) drawRect(0, 0, 1, 0.5, 10.9, 20, -1e20, 1e20, true)");
	fill = m_context->calls("fillRect2D")[0];
	EXPECT_EQ(fill->state.m_translation.x, 5.f);
	// Conversions saturate at the int range.
	EXPECT_EQ(fill->args, (std::vector<double>{0x7F0000FFu, 10, 20, -2147483648.0, 2147483647.0}));
	EXPECT_EQ(state().m_translation.y, 6.f);
}

TEST_F(DisplayTest, SetRenderStateArities)
{
	// Arguments count in groups: two set the translation, four also the scale, five the angle,
	// seven the pivot and eight the alpha. A half-given pair, as with one, three or six arguments,
	// is ignored.
	const struct
	{
		const char*		call;
		float			tx, sx, angle, px, alpha;
	} cases[] = {
		{"setRenderState()", 9, 9, 0.25f, 9, 0.3f},
		{"setRenderState(1)", 9, 9, 0.25f, 9, 0.3f},
		{"setRenderState(5, 6, 7)", 5, 9, 0.25f, 9, 0.3f},
		{"setRenderState(1, 2, 3, 4)", 1, 3, 0.25f, 9, 0.3f},
		{"setRenderState(1, 2, 3, 4, 0.5)", 1, 3, 0.5f, 9, 0.3f},
		{"setRenderState(1, 2, 3, 4, 0.5, 8)", 1, 3, 0.5f, 9, 0.3f},
		{"setRenderState(1, 2, 3, 4, 0.5, 8, 8)", 1, 3, 0.5f, 8, 0.3f},
		{"setRenderState(1, 2, 3, 4, 0.5, 8, 8, 0.75)", 1, 3, 0.5f, 8, 0.75f},
	};
	for (const auto& c : cases)
	{
		// The fields start with values that no call passes, so a field left alone can be told from
		// one that was set.
		gr::RenderState2D& s = state();
		s.m_translation = math::float2(9.f, 9.f);
		s.m_scale = math::float2(9.f, 9.f);
		s.m_angle = 0.25f;
		s.m_pivot = math::float2(9.f, 9.f);
		s.m_alpha = 0.3f;
		run(c.call);
		EXPECT_EQ(s.m_translation.x, c.tx) << c.call;
		EXPECT_EQ(s.m_scale.x, c.sx) << c.call;
		EXPECT_EQ(s.m_angle, c.angle) << c.call;
		EXPECT_EQ(s.m_pivot.x, c.px) << c.call;
		EXPECT_EQ(s.m_alpha, c.alpha) << c.call;
		// Setting the angle must also update the two axes derived from it. The direct assignment
		// above changes just the angle, so correct axes can come from the call alone.
		if (c.angle == 0.5f)
		{
			EXPECT_FLOAT_EQ(s.m_axisX.y, sinf(0.5f)) << c.call;
			EXPECT_FLOAT_EQ(s.m_axisY.x, -sinf(0.5f)) << c.call;
		}
	}
	// A wrong type is the binding's type error, and nothing changes.
	state().m_translation = math::float2(9.f, 9.f);
	// The first two arguments are valid, so an unchanged translation shows that the types are
	// checked before anything is stored.
	EXPECT_THROW(run("setRenderState(1, 2, 'x', 4)"), lang::Exception);
	EXPECT_EQ(state().m_translation.x, 9.f);

	run("setAlpha(0.125)");
	EXPECT_EQ(state().m_alpha, 0.125f);
}

TEST_F(DisplayTest, LinesAndRectangleOutlines)
{
	run("drawLine2D(1.9, 2, 3.5, -4.5, 2.7, 300, 128.6, -4, 0/0)");
	ASSERT_EQ(m_context->count("drawLine2D"), 1);
	// Coordinates and width are cut toward zero, so -4.5 becomes -4. The colour channels run from
	// 0 to 255 here: 300 is held at 255, 128.6 becomes 0x80, and both -4 and NaN become 0.
	EXPECT_EQ(m_context->calls("drawLine2D")[0]->args, (std::vector<double>{0x00FF8000u, 1, 2, 3, -4, 2}));
	m_context->clearLog();
	run("drawRectLines(0, 1, 10, 20, 3, 1, 2, 3, 255)");
	const std::vector<const testgr::Call*> lines = m_context->calls("drawLine2D");
	ASSERT_EQ(lines.size(), 4u);
	// The first four numbers are two corners, not a position and a size. The sides come in the
	// order top, left, bottom, right.
	EXPECT_EQ(lines[0]->args, (std::vector<double>{0xFF010203u, 0, 1, 10, 1, 3}));
	EXPECT_EQ(lines[1]->args, (std::vector<double>{0xFF010203u, 0, 1, 0, 20, 3}));
	EXPECT_EQ(lines[2]->args, (std::vector<double>{0xFF010203u, 0, 20, 10, 20, 3}));
	EXPECT_EQ(lines[3]->args, (std::vector<double>{0xFF010203u, 10, 1, 10, 20, 3}));
}

TEST_F(DisplayTest, TexturedRectangleInWorldPosition)
{
	run("setRenderState(5, 6, 2, 2) setTopLeft(100, 50)");
	// BLOCK sits at x 60 of the ui sheet, whose image is 100 x 20.
	run("drawTexturedRect('BLOCK', 1.5, 2, 41, 22, true)");
	ASSERT_EQ(m_context->count("texturizeRect2D"), 1);
	const testgr::Call* t = m_context->calls("texturizeRect2D")[0];
	// The image size comes first, then the offset into it: the view's left edge 100 minus the
	// sprite's x of 60, and the top edge 50. The width is 41 - 1.5 = 39.5, cut to 39.
	EXPECT_EQ(t->args, (std::vector<double>{100, 20, 100 - 60, 50, 1, 2, 39, 20}));
	EXPECT_EQ(t->state.m_translation.x, 0.f);

	m_context->clearLog();
	// An unknown sprite is no error: nothing is drawn, but the state is still reset.
	run("setRenderState(5, 6) drawTexturedRect('NOSUCHSPRITE', 0, 0, 1, 1, false)");
	EXPECT_EQ(m_context->count("texturizeRect2D"), 0);
	EXPECT_EQ(state().m_translation.x, 0.f);
}

// Text ------------------------------------------------------------------------------

TEST_F(DisplayTest, InvisibleTextDrawsNothing)
{
	// Neither a missing flag nor the number 1 counts as visible. The single check at the end
	// covers all four calls.
	run("drawUITextNative({visible = false, scaleX = 1, scaleY = 1, text = 'ab'}, 0, 0)");
	run("drawUITextNative({scaleX = 1, scaleY = 1, text = 'ab'}, 0, 0)");
	run("drawUITextNative({visible = 1, scaleX = 1, scaleY = 1, text = 'ab'}, 0, 0)");
	// Without a scale the text is invisible.
	run("drawUITextNative({visible = true, text = 'ab'}, 0, 0)");
	EXPECT_EQ(m_context->count("Image::draw"), 0);
}

TEST_F(DisplayTest, SingleModeWithThreeArguments)
{
	// Another font is made current first, to show that a block without a font switches back to
	// FONT_BASIC.
	addFont("OTHER");
	resources()->useFont("OTHER");
	state().m_translation = math::float2(3.f, 4.f);
	state().m_alpha = 0.7f;
	run("drawUITextNative({visible = true, scaleX = 2, scaleY = 4, x = 10, y = 20, group = 'none', text = 'ab'}, 4, 6)");
	EXPECT_EQ(std::string(resources()->getFontName().c_str()), "FONT_BASIC");
	// Taken before the reference call below, which clears the log.
	const std::vector<std::vector<double>> drawn = glyphs();
	ASSERT_EQ(drawn.size(), 2u);
	// Scale 1, angle 0, block scale 1: at ((4 + 10) / 2, (6 + 20) / 4), TOP LEFT, the translation as it was.
	state().m_scale = math::float2(2.f, 4.f);
	// The position is divided by the scale because drawing multiplies by it again: 7 x 2 = 14,
	// which is the 4 of the call plus the 10 of the block.
	EXPECT_EQ(drawn, reference("ab", 7.f, 6.5f, game::Anchor(game::Anchor::TOP, game::Anchor::LEFT)));
	EXPECT_EQ(drawn[0][8], 3.0);
	EXPECT_EQ(drawn[0][7], 0.7f);

	run("drawUITextNative({visible = true, scaleX = 1, scaleY = 1, font = 'OTHER', text = 'a'}, 0, 0)");
	EXPECT_EQ(std::string(resources()->getFontName().c_str()), "OTHER");
}

TEST_F(DisplayTest, SingleModeWithAllArguments)
{
	run("t = {visible = true, scaleX = 2, scaleY = 1, x = 10, y = 20, text = 'ab', hanchor = 'RIGHT',"
		" vanchor = 'BOTTOM', rotationPivotX = 5, rotationPivotY = 6, floorCoordinates = true}");
	// After the position come the two scales, the angle and the block scale. The block scale
	// multiplies the block's own position as well as its scale, and floorCoordinates turns 45 / 6
	// = 7.5 into 7.
	run("drawUITextNative(t, 4, 5, 0.5, 3, 0.25, 2)");
	const std::vector<std::vector<double>> drawn = glyphs();
	// sx = 0.5 * 2 * 2 = 2, sy = 3 * 1 * 2 = 6; at floor((4 + 20) / 2), floor((5 + 40) / 6).
	state().m_scale = math::float2(2.f, 6.f);
	const std::vector<std::vector<double>> expected =
		reference("ab", 12.f, 7.f, game::Anchor(game::Anchor::BOTTOM, game::Anchor::RIGHT));
	ASSERT_EQ(drawn.size(), expected.size());
	// Compared column by column, because the reference is drawn without the angle and the pivot
	// that this call sets.
	for (size_t i = 0; i < drawn.size(); ++i)
	{
		EXPECT_EQ(drawn[i][0], expected[i][0]);
		EXPECT_EQ(drawn[i][1], expected[i][1]);
		EXPECT_FLOAT_EQ(float(drawn[i][4]), 0.25f);
		EXPECT_EQ(drawn[i][5], 5.0);
		EXPECT_EQ(drawn[i][6], 6.0);
	}

	// One pivot coordinate alone is not used.
	m_context->clearLog();
	run("t.rotationPivotY = nil drawUITextNative(t, 4, 5)");
	EXPECT_EQ(glyphs()[0][5], 0.0);
	// An anchor name that is not known raises an error instead of falling back to a default.
	EXPECT_THROW(run("t.hanchor = 'SIDEWAYS' drawUITextNative(t, 4, 5)"), lang::Exception);
}

TEST_F(DisplayTest, TextAlpha)
{
	// The block's alpha applies to its own glyphs and is gone from the state afterwards.
	run("drawUITextNative({visible = true, scaleX = 1, scaleY = 1, text = 'a', alpha = 0.5}, 0, 0)");
	EXPECT_EQ(glyphs()[0][7], 0.5);
	EXPECT_EQ(state().m_alpha, 1.f);

	m_context->clearLog();
	state().m_alpha = 0.7f;
	run("drawUITextNative({visible = true, scaleX = 1, scaleY = 1, text = 'a', alpha = 1.5}, 0, 0)");
	// An alpha above 1 does not brighten the text: the glyph keeps the 0.7 of the current state.
	EXPECT_FLOAT_EQ(float(glyphs()[0][7]), 0.7f);
	EXPECT_FLOAT_EQ(state().m_alpha, 0.7f);
}

TEST_F(DisplayTest, LineModeCallsTheLinesOnScreenWithTheBlocksPosition)
{
	// In line mode the native draws no text itself but calls the draw function of each line it
	// finds on screen. The line called nodraw has no such function and causes no error, since it
	// is off screen and the function is never needed.
	run("calls = ''\n"
		"local function draw(self, x, y, sx, sy, a)\n"
		"  calls = calls .. self.name .. ':' .. x .. ',' .. y .. ',' .. sx .. ',' .. sy .. ',' .. a .. ' '\n"
		"end\n"
		"t = {visible = true, clipped = true, scaleX = 2, scaleY = 1, x = 10, y = 20, lines = {\n"
		"  {name = 'on', x = 5, y = 10, text = 'ab', draw = draw},\n"
		"  {name = 'below', x = 0, y = 600, text = 'ab', draw = draw},\n"
		"  {name = 'left', x = -100, y = 0, text = 'ab', draw = draw},\n"
		"  {name = 'bottom', x = 0, y = 223, vanchor = 'BOTTOM', text = 'ab', draw = draw},\n"
		"  {name = 'nodraw', x = 0, y = 9999, text = 'ab'},\n"
		"}}");
	state().m_translation = math::float2(1.f, 2.f);
	run("drawUITextNative(t, 3, 4, 1, 1, 0.5, 2)");
	// Block scale 2: the block at (10 * 2 + 3, 20 * 2 + 4); 'left' ends at 3 + 2 * (10 - 100) + 20 * 4 < 0.
	EXPECT_EQ(eval("calls"), "on:23,44,4,2,0.5 bottom:23,44,4,2,0.5 ");
	EXPECT_EQ(m_context->count("Image::draw"), 0);
	EXPECT_EQ(state().m_translation.x, 1.f);
	EXPECT_EQ(state().m_angle, 0.f);

	// A line on screen without a draw function is the script's error.
	EXPECT_THROW(run("t.lines[1].draw = nil drawUITextNative(t, 3, 4)"), lang::Exception);
}

TEST_F(DisplayTest, StringOnScreenIgnoresTheHorizontalAnchor)
{
	using game::Anchor;
	const Anchor topLeft(Anchor::TOP, Anchor::LEFT);
	const Anchor topRight(Anchor::TOP, Anchor::RIGHT);
	const Anchor center(Anchor::VCENTER, Anchor::HCENTER);
	const Anchor bottom(Anchor::BOTTOM, Anchor::LEFT);
	const Anchor baseline(Anchor::BASELINE, Anchor::LEFT);
	// "ab" is 20 wide; the font has ascent 8 and descent 2.
	const struct
	{
		float	x, y, sy;
		Anchor	anchor;
		bool	onScreen;
	} cases[] = {
		{-20, 0, 1, topLeft, true}, {-20, 0, 1, topRight, true}, {-21, 0, 1, topLeft, false},
		{639, 0, 1, topLeft, true}, {640, 0, 1, topRight, false},
		{0, -10, 1, topLeft, true}, {0, -11, 1, topLeft, false}, {0, 479, 1, topLeft, true}, {0, 480, 1, topLeft, false},
		{0, -2, 1, center, true}, {0, -3, 1, center, false}, {0, 487, 1, center, true}, {0, 488, 1, center, false},
		{0, 0, 1, bottom, true}, {0, -1, 1, bottom, false}, {0, 489, 1, bottom, true}, {0, 490, 1, bottom, false},
		{0, -10, 1, baseline, true}, {0, -20, 2, topLeft, true}, {0, -21, 2, topLeft, false},
	};
	// The text is measured in the current font, so it has to be chosen first.
	resources()->useFont("FONT_BASIC");
	for (const auto& c : cases)
		EXPECT_EQ(m_host->isStringOnScreen("ab", c.x, c.y, 1.f, c.sy, c.anchor), c.onScreen)
			<< c.x << ", " << c.y << " anchor " << int(c.anchor.m_vertical) << "/" << int(c.anchor.m_horizontal);
}

TEST_F(DisplayTest, ClipTextWrapsWordsInTheCurrentFont)
{
	resources()->useFont("FONT_BASIC");
	// Each character is 10 wide, and a line must be narrower than the given width: "abc def"
	// measures 70 and still wraps at 70. A line takes at least one character, so widths of 0,
	// below 0 or NaN still come to an end. The bytes of one UTF-8 character stay together.
	const struct
	{
		const char*	text;
		const char*	width;
		const char*	expected;
	} cases[] = {
		{"abc def", "35", "abc|def (30)"},
		{"abc def", "100", "abc def (70)"},
		{"abc def", "70", "abc|def (30)"},
		{"abc\\ndef", "100", "abc|def (30)"},
		{"abc\\n\\ndef", "100", "abc||def (30)"},
		{"well-known", "60", "well-|known (50)"},
		{"well-known", "200", "well-known (100)"},
		{"ab  \\226\\128\\139 cd", "45", "ab|cd (20)"},
		{"abcdefgh", "35", "abc|def|gh (30)"},
		// A word too wide for a line: a path breaks after the last of its
		// slashes that fits, but not after one that starts it; a colon stays
		// with what stands before it.
		{"ab/cd/ef", "55", "ab/|cd/ef (50)"},
		{"ab/cdefgh", "55", "ab/|cdefg|h (50)"},
		{"/abcdef", "35", "/ab|cde|f (30)"},
		{"abcd:ef", "45", "abc|d:ef (40)"},
		{"a/bcdef: gh", "65", "a/|bcdef:|gh (60)"},
		{"ab/cd:ef", "55", "ab/|cd:ef (50)"},
		{"", "100", " (0)"},
		{"ab", "1", "a|b (10)"},
		{"ab", "0", "a|b (10)"},
		{"ab", "-5", "a|b (10)"},
		{"ab", "0/0", "a|b (10)"},
		{"a\\240\\159\\152\\128b", "0", "a|\xF0\x9F\x98\x80|b (10)"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(clipped(c.text, c.width), c.expected) << c.text << " in " << c.width;

	// The lines table is a new one every time.
	run("old = clippedText.lines clipText('none', 'xyz', 100)");
	// The old table still holds the result of the last case above, so the new call did not write
	// into it.
	EXPECT_EQ(eval("old[1]"), "a");
	EXPECT_EQ(eval("clippedText.lines[1]"), "xyz");
}

// Boxes -------------------------------------------------------------------------------

TEST_F(DisplayTest, BoxOfNinePieces)
{
	run("style = {topLeft = 'TL', topMiddle = 'TM', topRight = 'TR', left = 'L', center = 'C', right = 'R',"
		" bottomLeft = 'BL', bottomMiddle = 'BM', bottomRight = 'BR'}");
	run("setRenderState(5, 6, 2, 2, 1)");
	// HCENTER and BOTTOM place the inner area: 120.5 - 20 = 100.5 across and 60 - 20 = 40 down.
	// The edge pieces and corners lie outside that 40 x 20 area.
	run("drawBoxNative(style, 120.5, 60, 40, 20, 'HCENTER', 'BOTTOM')");
	std::string pieces;
	// The string also fixes the drawing order: edges, then corners, then the centre. The
	// conversion to int drops the half pixel, so 100.5 shows as 100.
	for (const Drawn& d : drawn())
		pieces += d.sprite + "@" + std::to_string(int(d.x)) + "," + std::to_string(int(d.y)) + ":" +
			std::to_string(int(d.width)) + "x" + std::to_string(int(d.height)) + " ";
	// X = 100.5, Y = 40; natural-size corners keep their pivots out of it (TOP LEFT ... anchors).
	EXPECT_EQ(pieces,
		"TM@100,36:40x4 BM@100,60:40x6 L@97,40:3x20 R@140,40:5x20 "
		"TL@96,36:4x4 TR@140,36:4x4 BL@96,60:4x4 BR@140,60:4x4 C@100,40:40x20 ");
	// The translation, scale and angle set before the call are gone, so the box is drawn in plain
	// screen coordinates.
	const gr::RenderState2D s = drawn()[0].state;
	EXPECT_EQ(s.m_translation.x, 0.f);
	EXPECT_EQ(s.m_scale.x, 1.f);
	EXPECT_EQ(s.m_angle, 0.f);
	EXPECT_EQ(s.m_axisX.x, 1.f);
}

TEST_F(DisplayTest, BoxesOffScreenDrawNothing)
{
	run("style = {topMiddle = 'TM', bottomMiddle = 'BM', center = 'C'}");
	// The limits are inclusive: at 484 the top edge is exactly 480 and at -26 the bottom edge is
	// exactly 0, and both boxes are still drawn.
	const struct
	{
		float	y;
		bool	drawn;
	} cases[] = {
		// The top edge (y - 4) below the screen, or the bottom edge (y + 20 + 6) above it.
		{484, true}, {485, false}, {-26, true}, {-27, false},
	};
	for (const auto& c : cases)
	{
		m_context->clearLog();
		run("drawBoxNative(style, 0, " + std::to_string(c.y) + ", 40, 20, 'LEFT', 'TOP')");
		EXPECT_EQ(m_context->count("Image::draw") > 0, c.drawn) << c.y;
	}
}

TEST_F(DisplayTest, BoxWithColourFillsOnePixelSmaller)
{
	run("style = {center = 'C', left = 'L'}");
	state().m_alpha = 0.5f;
	// RIGHT and VCENTER give 10 - 40 = -30 and 20 - 15 = 5. Blue is missing and alpha is not a
	// number, so both count as full, while green 0.5 becomes 0x7F.
	run("drawBoxNative(style, 10, 20, 40, 30, 'RIGHT', 'VCENTER', {red = 1, green = 0.5, alpha = 'x'})");
	// The colour fill takes the place of the centre sprite, so C is not drawn although the style
	// names it.
	EXPECT_EQ(drawnNames(), "L");
	ASSERT_EQ(m_context->count("fillRect2D"), 1);
	// X = -30, Y = 5; the fill runs to (X + w - 1, Y + h - 1).
	EXPECT_EQ(m_context->calls("fillRect2D")[0]->args, (std::vector<double>{0xFFFF7FFFu, -30, 5, 39, 29}));
	// The state is reset, not restored: the alpha was 0.5 before the call.
	EXPECT_EQ(state().m_alpha, 1.f);
	EXPECT_EQ(state().m_translation.x, 0.f);
}

// Sling scope -------------------------------------------------------------------------

namespace
{

/** The dot positions of the formula: the path at t = 0, 0.2, ... below 3, as drawn points. */
std::vector<std::pair<double, double>> slingPath( double vx, double vy, double gy, double k, double bandX, double bandY,
	double p2w )
{
	std::vector<std::pair<double, double>> out;
	for (int i = 0; i < 15; ++i)
	{
		// The path is computed in steps of 1/30 second. For i = 1, t = 0.2 is step 6; with the
		// values of the first test x = 5 + 30 / 30 x 6 = 11, times 20 gives 220.
		const double t = 0.2 * i;
		const double s = t * 30.0;
		const double n = std::floor(s);
		auto at = [&]( double m, double* x, double* y )
		{
			// Gravity adds to the velocity in each step, so after m steps it has acted 1 + 2 + ...
			// + m times, 21 times for m = 6. The term with k bends the path in the same way.
			const double tri = (m * m + m) / 2.0;
			*x = bandX + vx / 30.0 * m;
			*y = bandY + vy / 30.0 * m + tri * gy / 900.0 + tri * k;
		};
		double x0, y0, x1, y1;
		at(n, &x0, &y0);
		at(n + 1.0, &x1, &y1);
		// Blending between two whole steps also keeps the point steady when rounding puts s just
		// below a whole number.
		out.push_back({(x0 + (x1 - x0) * (s - n)) * p2w, (y0 + (y1 - y0) * (s - n)) * p2w});
	}
	return out;
}

} // namespace

// Adds the script globals the sling scope starts from and compares the dots it draws with
// slingPath, an independent calculation of the same path.
class SlingScopeTest : public DisplayTest
{
protected:
	/** Screen positions of the drawn dots (the pivot of each). */
	std::vector<std::pair<double, double>> dots() const
	{
		// The sprite's pivot is (3, 3), so adding 3 to the left and top edges gives the dot's own
		// point. Each dot has its own scale, which is why the state of that draw is used and not
		// the current one.
		std::vector<std::pair<double, double>> out;
		for (const Drawn& d : drawn())
			if (d.sprite == "PARTICLE_SLINGDOT")
				out.push_back({(d.x + 3.0 + d.state.m_translation.x) * d.state.m_scale.x,
					(d.y + 3.0 + d.state.m_translation.y) * d.state.m_scale.y});
		return out;
	}

	void expectPath( const std::vector<std::pair<double, double>>& expected, const char* label )
	{
		const std::vector<std::pair<double, double>> seen = dots();
		// A failed size check leaves this helper before the loop can index past the shorter list;
		// the calling test goes on.
		ASSERT_EQ(seen.size(), expected.size()) << label;
		for (size_t i = 0; i < seen.size(); ++i)
		{
			EXPECT_TRUE(near(seen[i].first, expected[i].first)) << label << " dot " << i << ": " << seen[i].first
				<< " vs " << expected[i].first;
			EXPECT_TRUE(near(seen[i].second, expected[i].second)) << label << " dot " << i << ": " << seen[i].second
				<< " vs " << expected[i].second;
		}
	}

	void SetUp() override
	{
		DisplayTest::SetUp();
		// The band position is the start of the path and physicsToWorld its scale. The host must
		// exist first, so this follows the base setup.
		run("rubberBandPos = {x = 5, y = 6} physicsToWorld = 20 g_sling_scope_animation = 0");
	}
};

TEST_F(SlingScopeTest, FifteenShrinkingDotsOnThePath)
{
	run("setRenderState(0, 0, 1, 1)");
	run("drawSlingScopeNative(30, -45, 0)");
	expectPath(slingPath(30, -45, 20, 0, 5, 6, 20), "still");
	const std::vector<Drawn> d = drawn();
	ASSERT_EQ(d.size(), 15u);
	EXPECT_FLOAT_EQ(d[0].state.m_scale.x, 1.f);
	// The scale falls as 1 - t / 3, from 1 at t = 0 to about 0.067 at t = 2.8. After the call the
	// state's own scale is back.
	EXPECT_FLOAT_EQ(d[14].state.m_scale.x, float(1.0 - 2.8 / 3.0));
	EXPECT_EQ(state().m_scale.x, 1.f);

	// The view's translation and scale keep the path where the unscaled point is.
	m_context->clearLog();
	run("setRenderState(-100, -50, 0.5, 0.5)");
	run("drawSlingScopeNative(30, -45, 0)");
	std::vector<std::pair<double, double>> moved = slingPath(30, -45, 20, 0, 5, 6, 20);
	// The view adds its translation first and then scales, so the expected points do the same: a
	// point at x = 220 moves to 0.5 x (220 - 100) = 60.
	for (auto& p : moved)
		p = {0.5 * (p.first - 100.0), 0.5 * (p.second - 50.0)};
	expectPath(moved, "view");
	EXPECT_EQ(state().m_translation.x, -100.f);
	EXPECT_EQ(state().m_scale.y, 0.5f);
}

TEST_F(SlingScopeTest, SpeedAboveTheMaximumIsDrawnAtTheMaximum)
{
	// Box2D limits how far a body moves in one step, and 30 steps a second turn that into a top
	// speed. The velocity passed is five times as long, and its direction (0.6, -0.8) must be
	// kept.
	const float vmax = b2_maxTranslation * 30.f;
	run("drawSlingScopeNative(" + std::to_string(vmax * 3.f) + ", " + std::to_string(vmax * -4.f) + ", 0)");
	expectPath(slingPath(vmax * 0.6, vmax * -0.8, 20, 0, 5, 6, 20), "fast");
}

TEST_F(SlingScopeTest, ForceBendsThePathByTheBirdsMass)
{
	GameLua::RenderObjectData* bird = addObject("bird", "BLOCK", 3.f);
	// The expected bend divides by the mass, so it is read from the body and not assumed from the
	// density.
	const float mass = bird->body->GetMass();
	run("currentBirdName = 'bird' drawSlingScopeNative(30, -45, 450)");
	expectPath(slingPath(30, -45, 20, 450.0 / 900.0 / mass, 5, 6, 20), "force");

	// A bird without mass gets none; a missing bird changes nothing and adds no record.
	addObject("stone", "BLOCK", 0.f);
	m_context->clearLog();
	run("currentBirdName = 'stone' drawSlingScopeNative(30, -45, 450)");
	expectPath(slingPath(30, -45, 20, 0, 5, 6, 20), "massless");
	m_context->clearLog();
	run("currentBirdName = 'nobody' drawSlingScopeNative(30, -45, 450)");
	expectPath(slingPath(30, -45, 20, 0, 5, 6, 20), "missing");
	// The two records are bird and stone; looking up the missing name must not have created a
	// third.
	EXPECT_EQ(GameLuaInspector::objects(*m_host).size(), 2);
}

TEST_F(SlingScopeTest, AnimationPhaseMovesTheDots)
{
	// The phase shifts the dots by a part of their spacing of 0.2, here 0.5 x 0.2 = 0.1.
	run("g_sling_scope_animation = 0.5 drawSlingScopeNative(30, -45, 0)");
	// Phase 0.1: t = 0.1, 0.3, ... 2.9.
	EXPECT_EQ(dots().size(), 15u);
	EXPECT_FLOAT_EQ(drawn()[0].state.m_scale.x, float(1.0 - 0.1 / 3.0));
}

// Trajectories, level limits --------------------------------------------------------------

TEST_F(DisplayTest, TrajectoriesAlternate)
{
	// Writes two digits for each of the six slots, the number of points and then of puffs. This
	// reads clearly as long as the counts stay below ten.
	auto sizes = [&]()
	{
		std::string out;
		for (int i = 0; i < 6; ++i)
			out += std::to_string(GameLuaInspector::trajectoryPoints(*m_host, i).size()) +
				std::to_string(GameLuaInspector::trajectoryPuffs(*m_host, i).size()) + " ";
		return out;
	};
	// Before any start the first slot is current.
	run("addToTrajectory(1, 1, 1) addPuffToTrajectory(3, 1, 1)");
	// List n goes to slot offset + n - 1. With offset 0 the point of list 1 is in slot 0 and the
	// puff of list 3 in slot 2.
	EXPECT_EQ(sizes(), "10 00 01 00 00 00 ");
	EXPECT_EQ(GameLuaInspector::trailSprites(*m_host, 1).size(), 0);

	run("startNewTrajectory() addToTrajectory(2, 1, 1) addToTrajectory(2, 2, 2) addPuffToTrajectory(1, 1, 1)");
	EXPECT_EQ(GameLuaInspector::trajectoryOffset(*m_host), 3);
	// A start switches to the other three slots and leaves the first three as they were, so the
	// previous trajectory stays available. List 2 now means slot 3 + 1 = 4.
	EXPECT_EQ(sizes(), "10 00 01 01 20 00 ");
	const lang::Array<lang::String>& trail = GameLuaInspector::trailSprites(*m_host, 1);
	ASSERT_EQ(trail.size(), 4);
	EXPECT_EQ(std::string(trail[3].c_str()), "BIRD_SPECIAL");
	EXPECT_EQ(GameLuaInspector::trajectoryPoints(*m_host, 4)[1].x, 2.f);

	run("startNewTrajectory() addToTrajectory(3, 1, 1)");
	EXPECT_EQ(GameLuaInspector::trajectoryOffset(*m_host), 0);
	// Switching back empties slots 0 to 2 before they are used again; slots 3 to 5 keep the
	// trajectory before this one.
	EXPECT_EQ(sizes(), "00 00 10 01 20 00 ");
	run("startNewTrajectory()");
	EXPECT_EQ(GameLuaInspector::trajectoryOffset(*m_host), 3);
	EXPECT_EQ(sizes(), "00 00 10 00 00 00 ");

	// Lists other than 1 to 3 do nothing.
	run("addToTrajectory(0, 1, 1) addToTrajectory(4, 1, 1) addPuffToTrajectory(0/0, 1, 1) addToTrajectory(-1e30, 1, 1)");
	EXPECT_EQ(sizes(), "00 00 10 00 00 00 ");
	run("addToTrajectory(3.9, 1, 1)");
	// 3.9 is cut to 3, a valid list, and lands in slot 3 + 2 = 5.
	EXPECT_EQ(sizes(), "00 00 10 00 00 10 ");
}

TEST_F(DisplayTest, LevelLimits)
{
	run("setLevelLimits(1.9, 2, -3.7, 4)");
	// The first and third arguments are the left and right limits. They are cut toward zero, held
	// within the int range, and NaN becomes 0.
	EXPECT_EQ(GameLuaInspector::levelLimitLeft(*m_host), 1);
	EXPECT_EQ(GameLuaInspector::levelLimitRight(*m_host), -3);
	run("setLevelLimits(1e20, 0, 0/0, 0)");
	EXPECT_EQ(GameLuaInspector::levelLimitLeft(*m_host), 2147483647);
	EXPECT_EQ(GameLuaInspector::levelLimitRight(*m_host), 0);
}

// Sprite images -------------------------------------------------------------------------

TEST_F(DisplayTest, SpriteImagesFromEncodedData)
{
	// Makes the test context give images a texture, which the check of the texture name below
	// needs.
	m_context->m_imagesHaveTexture = true;
	const std::string png = m_root + "/pic.png";
	content::RgbaCanvas(6, 4, 0xFF0000FFu).savePng(png);
	std::ifstream in(png, std::ios::binary);
	const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

	EXPECT_FALSE(m_host->hasSpriteImage("PIC", "pics"));
	// The size is passed because the encoded data can contain zero bytes. With the unknown format
	// the kind of image has to be found from the data.
	EXPECT_TRUE(m_host->createSpriteImage(data.data(), int(data.size()), io::FILEFORMAT_UNKNOWN, "PIC", "pics", 0.5f, 0.75f));
	EXPECT_TRUE(m_host->hasSpriteImage("PIC", "pics"));
	EXPECT_FALSE(m_host->hasSpriteImage("OTHER", "pics"));
	const game::Sprite* sprite = resources()->getSprite("PIC");
	ASSERT_TRUE(sprite);
	EXPECT_EQ(sprite->getWidth(), 6);
	EXPECT_EQ(sprite->getHeight(), 4);
	// The last two arguments are fractions of the size: 6 x 0.5 = 3 and 4 x 0.75 = 3.
	EXPECT_EQ(sprite->getPivotX(), 3);
	EXPECT_EQ(sprite->getPivotY(), 3);
	gr::Image* image = sprite->getSheet()->getImage();
	ASSERT_TRUE(image->getTexture());
	EXPECT_EQ(std::string(image->getTexture()->getName().c_str()), "PIC");
	void* pixels = nullptr;
	int pitch = 0;
	image->getData(&pixels, &pitch);
	// Where red lies in a pixel depends on the surface format, so the expected value follows it.
	// The alpha byte is masked off in the comparison.
	const uint32_t red = image->format().type() == gr::SurfaceFormat::A8R8G8B8 ? 0xFF0000u : 0x0000FFu;
	EXPECT_EQ(static_cast<uint32_t*>(pixels)[0] & 0xFFFFFFu, red);

	// Created before the failing calls so that it catches their messages.
	DebugLog log;
	// Data that cannot be decoded and no data at all both give false instead of an exception, and
	// each leaves a message in the log.
	EXPECT_FALSE(m_host->createSpriteImage("not an image", 12, io::FILEFORMAT_PNG, "BAD", "pics", 0.f, 0.f));
	EXPECT_FALSE(m_host->createSpriteImage(nullptr, 0, io::FILEFORMAT_PNG, "NONE", "more", 0.f, 0.f));
	// (Exceptions log their own creation too.)
	EXPECT_NE(log.text().find("\nFailed to create image BAD for sheet pics!\n"), std::string::npos) << log.text();
	EXPECT_NE(log.text().find("\nFailed to create image NONE for sheet more!\n"), std::string::npos) << log.text();
	// The failed image named the same sheet, and the sprite already there must survive that.
	EXPECT_TRUE(m_host->hasSpriteImage("PIC", "pics"));
}
