// Scene and theme drawing: themes, layers and their tiles, theme sprites,
// the four object passes with the masked batch, trajectories and particles.
#include "SceneFixture.h"

#include <lua/LuaException.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace gamehosttest;

namespace
{

// Rows in a layer list are positional: name, sprite, parallax, scale, tiled, x. Speed is the named
// field v, and water and scaleWobbleY are named too. The three themes cover different input:
// forest has partial rows and out-of-range colours, bare has empty lists, and nobg has no lists at
// all, so setting it raises an error.
const char* const THEMES =
	"blockTable = { themes = {\n"
	"  forest = {\n"
	"    color = {r = 10, g = 20, b = 30}, groundColor = {r = 40, g = 50},\n"
	"    bgLayers = {\n"
	"      {rect = {r = 300, g = -1, b = 7.9, a = 0}},\n"
	"      {'sky', 'SKY'},\n"
	"      {'hills', 'HILL', 0.5, 2, false, 12, v = 3},\n"
	"    },\n"
	"    fgLayers = {\n"
	"      {'ground', 'GROUND', 2},\n"
	"      {'water', 'WATER', 1, 1, water = true, scaleWobbleY = 0.25, v = 4},\n"
	"    },\n"
	"  },\n"
	"  bare = { color = {r = -5, g = 300, b = 1}, groundColor = {}, bgLayers = {}, fgLayers = {} },\n"
	"  nobg = { color = {r = 1, g = 2, b = 3}, groundColor = {r = 4, g = 5, b = 6} },\n"
	"} }\n";

// Gives each test a host with two sprite sheets, the themes above in blockTable and an empty draw
// log. No theme is selected yet, so a test has to call setTheme or singleLayerTheme before it
// draws layers.
class SceneTest : public SceneFixture
{
protected:
	void SetUp() override
	{
		SceneFixture::SetUp();
		makeHost();
		// Sheet rows are name, width, height, pivot x, pivot y. The expected positions below are
		// derived from these numbers, for instance HILL's width of 100 and pivot of 10, so
		// changing a row changes the results of many tests.
		addSheet("theme", {
			{"SKY", 64, 32, 0, 0},
			{"HILL", 100, 50, 10, 40},
			{"GROUND", 80, 60, 5, 15},
			{"WATER", 50, 20, 0, 0},
			{"TREE", 20, 40, 10, 30},
		});
		addSheet("objects", {
			{"BLOCK", 40, 20, 20, 10},
			{"OBJ", 16, 16, 8, 8},
			{"MARK", 8, 8, 4, 4},
			{"TRAIL_WHITE_1", 4, 4, 2, 2},
			{"TRAIL_WHITE_2", 4, 4, 2, 2},
			{"TRAIL_WHITE_3", 4, 4, 2, 2},
			{"BIRD_SPECIAL", 6, 6, 3, 3},
		});
		run(THEMES);
		// Drops whatever the setup logged, so that tests which count calls or expect an empty log
		// see just their own drawing.
		m_context->clearLog();
	}

	/** A theme with one background sprite layer {'l', sprite, parallax, scale, tiled, x, v = speed}. */
	void singleLayerTheme( const std::string& layer, const std::string& foreground = "" )
	{
		// Both arguments are pasted into the script as Lua source, so each must be a complete row
		// in braces. An empty foreground gives an empty list, not a missing one, which setTheme
		// accepts. Calling this again replaces theme "one", which lets loops try one layer after
		// another.
		run("blockTable.themes.one = { color = {r = 1, g = 2, b = 3}, groundColor = {r = 4, g = 5, b = 6},"
			" bgLayers = {" + layer + "}, fgLayers = {" + foreground + "} }");
		run("setTheme('one')");
	}

	/** Screen lefts of the drawn sprites of one name. */
	std::vector<float> screenLefts( const std::string& sprite ) const
	{
		// Keeps the drawing order, which the tile test relies on when it compares neighbouring
		// entries.
		std::vector<float> out;
		for (const Drawn& d : drawn())
			if (d.sprite == sprite)
				out.push_back(d.screenX());
		return out;
	}
};

// Returns the host's own layer, not a copy, so a later read shows changes made by scripts in
// between. The index isn't checked here; callers must know the list is long enough.
const GameLua::ThemeLayerData& background( const GameLua& host, int i )
{
	return GameLuaInspector::backgroundLayers(host)[i];
}

const GameLua::ThemeLayerData& foreground( const GameLua& host, int i )
{
	return GameLuaInspector::foregroundLayers(host)[i];
}

} // namespace

// Themes ------------------------------------------------------------------------

TEST_F(SceneTest, SetThemeReadsColoursLayersAndTheirDefaults)
{
	run("setTheme('forest')");
	const float* sky = GameLuaInspector::skyColor(*m_host);
	const float* ground = GameLuaInspector::groundColor(*m_host);
	EXPECT_EQ(std::vector<float>(sky, sky + 3), (std::vector<float>{10, 20, 30}));
	EXPECT_EQ(std::vector<float>(ground, ground + 3), (std::vector<float>{40, 50, 0}));

	ASSERT_EQ(GameLuaInspector::backgroundLayers(*m_host).size(), 3);
	// 300 wraps to 300 - 256 = 44, -1 becomes 255 and 7.9 is cut to 7. Layer colours wrap, whereas
	// the clear colour is clamped (see ColourPacking).
	const GameLua::ThemeLayerData& rect = background(*m_host, 0);
	EXPECT_TRUE(rect.isRect);
	// Converted to integers, then their low 8 bits.
	EXPECT_EQ(rect.colour[0], 44);
	EXPECT_EQ(rect.colour[1], 255);
	EXPECT_EQ(rect.colour[2], 7);
	EXPECT_EQ(rect.colour[3], 0);

	// This row holds just a name and a sprite, so everything but the width, which comes from the
	// sheet, is a default. Note that x defaults to 4, not 0, and that a layer is tiled unless the
	// row says otherwise.
	const GameLua::ThemeLayerData& sky1 = background(*m_host, 1);
	EXPECT_FALSE(sky1.isRect);
	EXPECT_EQ(std::string(sky1.name.c_str()), "sky");
	EXPECT_EQ(std::string(sky1.sprite.c_str()), "SKY");
	EXPECT_EQ(sky1.width, 64.f);
	EXPECT_EQ(sky1.parallax, 1.f);
	EXPECT_EQ(sky1.scale, 1.f);
	EXPECT_TRUE(sky1.tiled);
	EXPECT_EQ(sky1.x, 4.f);
	EXPECT_EQ(sky1.speed, 0.f);
	EXPECT_EQ(sky1.offset, 0.f);
	EXPECT_EQ(sky1.colour[3], 255);

	// Each optional position is filled here, so a shift in the order of the row's values would
	// show up in at least one of these checks.
	const GameLua::ThemeLayerData& hills = background(*m_host, 2);
	EXPECT_EQ(hills.width, 100.f);
	EXPECT_EQ(hills.pivotX, 10.f);
	EXPECT_EQ(hills.parallax, 0.5f);
	EXPECT_EQ(hills.scale, 2.f);
	EXPECT_FALSE(hills.tiled);
	EXPECT_EQ(hills.x, 12.f);
	EXPECT_EQ(hills.speed, 3.f);

	ASSERT_EQ(GameLuaInspector::foregroundLayers(*m_host).size(), 2);
	// Height 60 less pivot y 15 gives the ground line of 45 checked at the end. The row's single
	// number is the parallax, so the scale stays at its default of 1.
	const GameLua::ThemeLayerData& g = foreground(*m_host, 0);
	EXPECT_EQ(g.width, 80.f);
	EXPECT_EQ(g.height, 60.f);
	EXPECT_EQ(g.pivotX, 5.f);
	EXPECT_EQ(g.pivotY, 15.f);
	EXPECT_EQ(g.parallax, 2.f);
	EXPECT_EQ(g.scale, 1.f);
	EXPECT_FALSE(g.water);
	EXPECT_EQ(g.scaleWobbleY, 0.f);
	const GameLua::ThemeLayerData& w = foreground(*m_host, 1);
	EXPECT_TRUE(w.water);
	EXPECT_EQ(w.scaleWobbleY, 0.25f);
	EXPECT_EQ(w.speed, 4.f);

	// The ground line: (int)(height - pivotY) of foreground layer 0, times its scale.
	EXPECT_EQ(GameLuaInspector::groundLine(*m_host), 45.f);
}

TEST_F(SceneTest, MissingBgLayersRaisesAfterColoursAndEmptiedLists)
{
	// Loads a theme with layers first; otherwise the empty lists checked below would prove
	// nothing.
	run("setTheme('forest')");
	try
	{
		// setTheme isn't atomic: by the time the missing list raises the error, the colours are
		// already those of nobg and the old layers are gone.
		run("setTheme('nobg')");
		FAIL() << "no error";
	}
	catch (const lua::LuaException& e)
	{
		const std::string text = e.getMessage().format().c_str();
		// Compares just part of the message, so text around it may vary.
		EXPECT_NE(text.find("Tried to get value bgLayers from table"), std::string::npos) << text;
	}
	const float* sky = GameLuaInspector::skyColor(*m_host);
	const float* ground = GameLuaInspector::groundColor(*m_host);
	EXPECT_EQ(std::vector<float>(sky, sky + 3), (std::vector<float>{1, 2, 3}));
	EXPECT_EQ(std::vector<float>(ground, ground + 3), (std::vector<float>{4, 5, 6}));
	EXPECT_EQ(GameLuaInspector::backgroundLayers(*m_host).size(), 0);
	EXPECT_EQ(GameLuaInspector::foregroundLayers(*m_host).size(), 0);
	// No foreground layer: the ground line is 0.
	EXPECT_EQ(GameLuaInspector::groundLine(*m_host), 0.f);

	EXPECT_THROW(run("setTheme('missing')"), lua::LuaException);
}

TEST_F(SceneTest, SetThemeLoadsBlocksFileWhenBlockTableIsNoTable)
{
	// The file assigns a plain global named themes, yet the result is read as blockTable.themes:
	// what the file defines ends up inside blockTable.
	writeDataFile("scripts/blocks.lua",
		"themes = { t = { color = {r = 7, g = 8, b = 9}, groundColor = {}, bgLayers = {}, fgLayers = {} } }\n");
	m_host->setString("scriptPath", "scripts");
	// With blockTable gone, setTheme has to fetch the themes from the file under scriptPath
	// instead of failing on the lookup.
	run("blockTable = nil");
	run("setTheme('t')");
	EXPECT_EQ(eval("_G.type(blockTable.themes.t)"), "table");
	EXPECT_EQ(GameLuaInspector::skyColor(*m_host)[2], 9.f);
}

TEST_F(SceneTest, EmptyBackgroundOnlySetsTheClearColour)
{
	run("setTheme('bare')");
	m_context->clearLog();
	run("drawBackgroundNative()");
	// Sky components -5 and 300 pack as 0 and 255.
	EXPECT_EQ(m_host->getBGColor(), 0x00FF01u);
	EXPECT_TRUE(m_context->m_log.empty());
}

TEST_F(SceneTest, ColourPacking)
{
	// A new host starts with all 32 bits set. Colours set later have a zero top byte, so this
	// value can't be mistaken for a white that was set.
	EXPECT_EQ(m_host->getBGColor(), 0xFFFFFFFFu);
	// Components are cut to whole numbers and clamped to 0..255: 17.9 gives 0x11. In the last row
	// NaN gives 0, plus infinity 255 and minus infinity 0.
	const struct
	{
		const char*		call;
		unsigned int	expected;
	} cases[] = {
		{"setBGColor(-5, 300, 17.9)", 0x00FF11u},
		{"setBGColor(255, 128, 0)", 0xFF8000u},
		{"setBGColor(0/0, 1/0, -1/0)", 0x00FF00u},
	};
	for (const auto& c : cases)
	{
		run(c.call);
		EXPECT_EQ(m_host->getBGColor(), c.expected) << c.call;
	}

	// drawRect takes red, green, blue and alpha as fractions of 1 and packs alpha into the top
	// byte. Clamping comes before packing, so 2 gives FF, while -1 and NaN give 00. Fractions are
	// cut, not rounded: 0.5 * 255 = 127.5 gives 7F and 0.99 * 255 = 252.45 gives FC.
	const struct
	{
		const char*		call;
		double			argb;
	} fills[] = {
		{"drawRect(1, 0, 0, 1, 10, 20, 30, 60, false)", 0xFFFF0000u},
		{"drawRect(2, -1, 0/0, 0.5, 0, 0, 1, 1, false)", 0x7FFF0000u},
		{"drawRect(110/255, 160/255, 172/255, 0.99, 0, 0, 1, 1, false)", 0xFC6EA0ACu},
	};
	for (const auto& f : fills)
	{
		m_context->clearLog();
		run(f.call);
		ASSERT_EQ(m_context->count("fillRect2D"), 1) << f.call;
		// The log keeps arguments as doubles, which hold every 32-bit colour exactly, so comparing
		// for equality is sound.
		EXPECT_EQ(m_context->calls("fillRect2D")[0]->args[0], f.argb) << f.call;
	}
}

// Layers --------------------------------------------------------------------------

TEST_F(SceneTest, TiledLayerPositions)
{
	// HILL: 100 wide, pivot (10, 40); a 640 x 480 screen.
	const struct
	{
		// The first five fields are input, the last three are expected screen values. The first
		// tile starts one full tile left of the edge, further left by the distance moved modulo
		// the tile width, and the pivot comes off as well. With scale 2, parallax 0.5 and the view
		// at 1030, 515 mod 200 = 115, so the left is -(200 + 115) - 20 = -335.
		float	scale;
		float	parallax;
		float	speed;
		float	levelTime;
		float	topLeftX;
		float	zoom;
		// Tiles run until the right edge is covered. At zoom 0.5 the screen shows 1280 units, so
		// starts from -100 to 1200 in steps of 100 make 14 tiles.
		int		tiles;
		float	firstLeft;
		float	step;
	} cases[] = {
		{1, 1, 0, 0, 0, 1, 8, -110, 100},
		// The view at 1000 with parallax 0.5: the layer has moved 500, a whole number of tiles.
		{1, 0.5f, 0, 0, 1000, 1, 8, -110, 100},
		// At 1030 the layer has moved 515: tiles 15 pixels left of the unmoved ones.
		{1, 0.5f, 0, 0, 1030, 1, 8, -125, 100},
		// Drift: 10 units per second for 2 s of level time with a still view.
		{1, 1, 10, 2, 0, 1, 8, -130, 100},
		{2, 1, 0, 0, 0, 1, 5, -220, 200},
		{1, 1, 0, 0, 0, 0.5f, 14, -55, 50},
		{2, 0.5f, 0, 0, 1030, 1, 5, -335, 200},
	};
	for (const auto& c : cases)
	{
		// The nil keeps the default x while still letting v follow as a named field.
		singleLayerTheme("{'l', 'HILL', " + std::to_string(c.parallax) + ", " + std::to_string(c.scale) + ", true, nil, v = " +
			std::to_string(c.speed) + "}");
		GameLuaInspector::setLevelTime(*m_host, c.levelTime);
		GameLuaInspector::setWorldScale(*m_host, c.zoom);
		m_host->setTopLeft(c.topLeftX, 30.f);
		m_context->clearLog();
		m_host->drawBackgroundNative();
		const std::vector<float> lefts = screenLefts("HILL");
		const std::string label = "scale " + std::to_string(c.scale) + " parallax " + std::to_string(c.parallax) +
			" speed " + std::to_string(c.speed) + " x " + std::to_string(c.topLeftX) + " zoom " + std::to_string(c.zoom);
		// Must stop the test on a mismatch, because the next line reads the first element.
		ASSERT_EQ(int(lefts.size()), c.tiles) << label;
		EXPECT_FLOAT_EQ(lefts[0], c.firstLeft) << label;
		for (size_t i = 1; i < lefts.size(); ++i)
			EXPECT_FLOAT_EQ(lefts[i] - lefts[i - 1], c.step) << label;
		const Drawn first = drawn()[0];
		// The translation is applied before the scale, so the view offset is divided by the
		// layer's scale to end up as the same 30 units. Parallax has no part in the vertical
		// offset, even in the rows where it is 0.5.
		EXPECT_EQ(first.state.m_translation.y, -30.f / c.scale) << label;
		EXPECT_EQ(first.state.m_scale.x, c.zoom * c.scale) << label;
		EXPECT_EQ(first.state.m_alpha, 1.f) << label;
	}
}

TEST_F(SceneTest, UntiledLayerAndAlpha)
{
	// The x has a fraction so that its handling shows. The expected draw position is 12.25 - 100 *
	// 0.5 / 2 - 10 = -22.75.
	singleLayerTheme("{'l', 'HILL', 0.5, 2, false, 12.25}");
	// Sprite layers take their opacity from the colour's alpha: 51 / 255 = 0.2.
	run("setThemeRectColour(0, 1, 2, 3, 51)");
	m_host->setTopLeft(100.f, 0.f);
	// Sets a known alpha, so the last check can tell that the layer's 0.2 didn't leak into later
	// drawing.
	m_context->getRenderState2D().m_alpha = 1.f;
	m_host->drawBackgroundNative();
	const std::vector<Drawn> d = drawn();
	ASSERT_EQ(d.size(), 1u);
	// Drawn once at x - topLeftX * parallax / scale, with the fraction of x as translation.
	EXPECT_FLOAT_EQ(d[0].x, 12.25f - 100.f * 0.5f / 2.f - 10.f);
	EXPECT_FLOAT_EQ(d[0].state.m_translation.x, 0.25f);
	EXPECT_FLOAT_EQ(d[0].state.m_alpha, 0.2f);
	EXPECT_EQ(m_context->getRenderState2D().m_alpha, 1.f);
}

TEST_F(SceneTest, RectBandFillsTheScreenOnceVisible)
{
	// A band with alpha 0 is skipped altogether rather than filled invisibly, hence the count of
	// 0.
	singleLayerTheme("{rect = {r = 255, g = 0, b = 0, a = 0}}");
	m_host->drawBackgroundNative();
	EXPECT_EQ(m_context->count("fillRect2D"), 0);

	run("setThemeRectColour(0, 0, 255, 0, 128)");
	// Leaves a stray translation behind on purpose; without a reset it would shift the band off
	// the screen's corner.
	m_context->getRenderState2D().m_translation = math::float2(5.f, 5.f);
	m_host->drawBackgroundNative();
	ASSERT_EQ(m_context->count("fillRect2D"), 1);
	const testgr::Call& fill = *m_context->calls("fillRect2D")[0];
	EXPECT_EQ(fill.args, (std::vector<double>{0x8000FF00u, 0, 0, 640, 480}));
	// The fill resets the whole 2D state first.
	EXPECT_EQ(fill.state.m_translation.x, 0.f);

	// Out of range does nothing.
	run("setThemeRectColour(1, 1, 1, 1, 1) setThemeRectColour(-1, 1, 1, 1, 1)");
	// The theme has one layer, so 0 is the sole valid index. Had either call got through, alpha
	// would now be 1.
	EXPECT_EQ(background(*m_host, 0).colour[3], 128);
}

TEST_F(SceneTest, DrawLayerSnapsToFloorAndIgnoresParallaxSpeedAndAlpha)
{
	// Speed, parallax and a low alpha are all set to values that would change the result if
	// drawLayer used them. With the parallax, for instance, the view at 1031 would count as 515.5.
	singleLayerTheme("{'l', 'HILL', 0.5, 2, true, nil, v = 7}");
	run("setThemeRectColour(0, 1, 2, 3, 10)");
	GameLuaInspector::setLevelTime(*m_host, 3.f);
	m_host->setTopLeft(1031.f, 0.f);
	// The index is cut to a whole number, so 0.9 selects layer 0.
	run("drawLayer(0.9)");
	std::vector<Drawn> d = drawn();
	// m = 1031 mod 200 = 31, t = -(200 + 31) / 2 = -115.5, first tile at floor(t) = -116.
	ASSERT_EQ(d.size(), 5u);
	EXPECT_EQ(d[0].x, -116.f - 10.f);
	EXPECT_EQ(d[0].state.m_translation.x, 0.f);
	// The snapped position is in unscaled units; the layer's scale of 2 then gives (-116 - 10) * 2
	// = -252.
	EXPECT_EQ(d[0].screenX(), -252.f);
	EXPECT_EQ(d[0].state.m_alpha, 1.f);
	// Tiles are 100 apart before scaling, so the fifth starts at -116 + 400 = 284.
	EXPECT_EQ(d[4].x, 284.f - 10.f);
	EXPECT_EQ(m_host->getBGColor(), 0x010203u);
}

TEST_F(SceneTest, ForegroundLayerGroundAndWater)
{
	run("setTheme('forest')");
	GameLuaInspector::setWorldScale(*m_host, 0.5f);
	GameLuaInspector::setLevelTime(*m_host, 1.f);
	m_host->setTopLeft(0.f, 10.f);

	// No water level: the water layer and the tint are not drawn.
	m_host->drawForegroundNative();
	std::vector<const testgr::Call*> fills = m_context->calls("fillRect2D");
	// The height of 464 is 480 + 1 - 17, and the colour is opaque 40, 50, 0, as the theme gives no
	// blue for the ground.
	ASSERT_EQ(fills.size(), 1u);
	// Ground line 45: top = floor((45 - 10) * 0.5) = 17, down to the screen height + 1.
	EXPECT_EQ(fills[0]->args, (std::vector<double>{0xFF283200u, 0, 17, 640, 464}));
	EXPECT_NE(drawnNames().find("GROUND"), std::string::npos);
	EXPECT_EQ(drawnNames().find("WATER"), std::string::npos);

	m_context->clearLog();
	// Setting this script value is what switches on both the water layer and the tint.
	run("objects.waterLevel = 3");
	GameLuaInspector::setPhysicsSimulationScale(*m_host, 2.f);
	m_host->drawForegroundNative();
	fills = m_context->calls("fillRect2D");
	ASSERT_EQ(fills.size(), 2u);
	// The tint covers the same area as the ground fill and comes second. Its colour is 110, 160,
	// 172 at 0.99 opacity, the packing worked out in ColourPacking.
	EXPECT_EQ(fills[1]->args, (std::vector<double>{0xFC6EA0ACu, 0, 17, 640, 464}));
	// Without this flag the loop would pass even if no water tile were drawn.
	bool sawWater = false;
	for (const Drawn& d : drawn())
	{
		if (d.sprite != "WATER")
			continue;
		sawWater = true;
		EXPECT_FLOAT_EQ(d.state.m_scale.x, 0.5f);
		// The wobble follows the sine of the level time and stretches just the height: at time 1
		// the factor is about 1.21, and with zoom 0.5 the scale is about 0.605.
		EXPECT_FLOAT_EQ(d.state.m_scale.y, (0.25f * sinf(1.f) + 1.f) * 0.5f);
		// The water level is in physics units, so it is multiplied by the simulation scale, 2 * 3
		// = 6, on top of the view offset of 10.
		EXPECT_FLOAT_EQ(d.state.m_translation.y, -10.f - 2.f * 3.f);
	}
	EXPECT_TRUE(sawWater);
	// The tint left the state reset.
	EXPECT_EQ(m_context->getRenderState2D().m_scale.y, 1.f);
}

TEST_F(SceneTest, DrawLayerOnForegroundLayerDrawsGroundAndIntegerTiles)
{
	run("setTheme('forest')");
	m_host->setTopLeft(10.f, 0.f);
	// drawLayer numbers the background layers first and carries on into the foreground. The forest
	// theme has three background layers, so 3 is its first foreground layer.
	run("drawLayer(3)");
	ASSERT_EQ(m_context->count("fillRect2D"), 1);
	std::vector<Drawn> d = drawn();
	ASSERT_FALSE(d.empty());
	// Parallax 2: m = (10 * 2) mod 80 = 20, t = -100, tiles from -100 by 80.
	EXPECT_EQ(d[0].x, -100.f - 5.f);
	EXPECT_EQ(d[1].x, -20.f - 5.f);
	EXPECT_EQ(d[0].state.m_translation.x, 0.f);
	// Starts run from -100 to 620 in steps of 80; the next, at 700, lies beyond the 640 wide
	// screen.
	EXPECT_EQ(int(d.size()), 10);
}

TEST_F(SceneTest, BadLayersDrawNoTilesAndEnd)
{
	// An unknown sprite (width 0), a scale of 0, tiles far below a pixel, NaN
	// parallax (which drawLayer does not use on a background layer): no tiles, no hang.
	const struct
	{
		// The row is used as both the background and the foreground layer, so drawLayer(0) and
		// drawLayer(1) reach the two separate paths. The row with NaN parallax leaves out
		// drawLayer(0), which would draw it normally.
		const char*	layer;
		const char*	calls;
	} layers[] = {
		{"{'l', 'NOSUCHSPRITE'}", "drawLayer(0) drawLayer(1)"},
		{"{'l', 'HILL', 1, 0}", "drawLayer(0) drawLayer(1)"},
		{"{'l', 'HILL', 1, 1e-30}", "drawLayer(0) drawLayer(1)"},
		{"{'l', 'HILL', 0/0}", "drawLayer(1)"},
		{"{'l', 'HILL', 1, 0/0}", "drawLayer(0) drawLayer(1)"},
	};
	for (const auto& l : layers)
	{
		singleLayerTheme(l.layer, l.layer);
		m_context->clearLog();
		m_host->drawBackgroundNative();
		run(l.calls);
		m_host->drawForegroundNative();
		EXPECT_EQ(drawnNames(), "") << l.layer;
	}
	// An untiled layer has no tile loop, but its position is still divided by the scale, so 0 has
	// to be caught there too.
	singleLayerTheme("{'l', 'HILL', 1, 0, false}");
	m_host->drawBackgroundNative();
	EXPECT_EQ(drawnNames(), "");
	singleLayerTheme("{'l', 'HILL'}");
	// The visible width is the screen width divided by the zoom, which has no usable value at 0.
	GameLuaInspector::setWorldScale(*m_host, 0.f);
	m_context->clearLog();
	m_host->drawBackgroundNative();
	EXPECT_EQ(drawnNames(), "");
}

TEST_F(SceneTest, LayerIndexOutOfRangeOrNaNDoesNothing)
{
	run("setTheme('forest')");
	// The theme has five layers, so valid indexes are 0 to 4 and 5 is the first one past the end.
	run("drawLayer(-1) drawLayer(5) drawLayer(0/0) drawLayer(1/0)");
	run("createThemeSprite('t', 'TREE', 0, 0, 0, 1, 1, 0, 5)");
	run("removeThemeSprite('t', -1) modifyThemeSprite('t', 1, 1, 1, 1, 0, 0/0)");
	EXPECT_TRUE(m_context->m_log.empty());
}

// Theme sprites ---------------------------------------------------------------------

TEST_F(SceneTest, ThemeSpritesByName)
{
	// The unknown sprite keeps the layer itself from drawing tiles, so everything drawn below is a
	// theme sprite.
	singleLayerTheme("{'l', 'NOSUCHSPRITE', 0.5}");
	// Arguments are name, sprite, x, y, speed, scale x, scale y, angle and layer. The name "a" is
	// used twice, as names needn't be unique.
	run("createThemeSprite('a', 'TREE', 10, 20, 5, 2, 4, 0, 0)");
	run("createThemeSprite('b', 'TREE', 30, 40, 6, 1, 1, 0.5, 0)");
	run("createThemeSprite('a', 'TREE', 50, 60, 7, 1, 1, 0, 0)");
	run("createThemeSprite('c', 'COMPOSITE_OR_UNKNOWN', 0, 0, 0, 1, 1, 0, 0)");
	GameLuaInspector::setPhysicsSimulationScale(*m_host, 3.f);
	GameLuaInspector::setWorldScale(*m_host, 0.5f);
	m_host->setTopLeft(100.f, 8.f);
	m_host->drawBackgroundNative();
	std::vector<Drawn> d = drawn();
	// Four sprites were created, but "c" has no known sprite. It stays in the list and is skipped
	// when drawing.
	ASSERT_EQ(d.size(), 3u);
	// Drawn at (x, y) * simulation scale / own scale; translation from the view with the parallax.
	EXPECT_FLOAT_EQ(d[0].x, 10.f * 3.f / 2.f - 10.f);
	// With the numbers put in, x is 10 * 3 / 2 - 10 = 5 and y is 20 * 3 / 4 - 30 = -15. Dividing
	// by the sprite's own scale cancels the scale in the render state.
	EXPECT_FLOAT_EQ(d[0].y, 20.f * 3.f / 4.f - 30.f);
	EXPECT_FLOAT_EQ(d[0].state.m_translation.x, -100.f * 0.5f / 2.f);
	EXPECT_FLOAT_EQ(d[0].state.m_translation.y, -8.f / 4.f);
	EXPECT_FLOAT_EQ(d[0].state.m_scale.x, 1.f);
	EXPECT_FLOAT_EQ(d[0].state.m_scale.y, 2.f);
	EXPECT_EQ(d[0].state.m_pivot.x, 10.f);
	EXPECT_EQ(d[0].state.m_pivot.y, 30.f);
	EXPECT_FLOAT_EQ(d[1].state.m_angle, 0.5f);
	EXPECT_FLOAT_EQ(d[1].state.m_axisX.y, sinf(0.5f));
	EXPECT_FLOAT_EQ(d[1].state.m_axisY.x, -sinf(0.5f));

	// The first of a name is modified and removed; its speed stays.
	run("modifyThemeSprite('a', 1, 2, 1, 1, 0.25, 0)");
	// A reference to the live list: the checks after the removal read it again and expect the new
	// contents.
	const lang::Array<GameLua::ThemeSpriteData>& sprites = background(*m_host, 0).sprites;
	EXPECT_EQ(sprites[0].x, 1.f);
	EXPECT_EQ(sprites[0].angle, 0.25f);
	EXPECT_EQ(sprites[0].speed, 5.f);
	EXPECT_EQ(sprites[2].x, 50.f);
	// Removal closes the gap and keeps the order, so b, a, c remain. An unknown name is ignored.
	run("removeThemeSprite('a', 0) removeThemeSprite('zzz', 0)");
	ASSERT_EQ(sprites.size(), 3);
	EXPECT_EQ(std::string(sprites[0].name.c_str()), "b");
	EXPECT_EQ(std::string(sprites[1].name.c_str()), "a");
	EXPECT_EQ(sprites[1].x, 50.f);
	EXPECT_FALSE(sprites[2].sprite);

	// drawLayer draws them without the parallax; the foreground pass draws none.
	m_context->clearLog();
	run("drawLayer(0)");
	d = drawn();
	ASSERT_EQ(d.size(), 2u);
	// The first one drawn is now "b", whose scale is 1. With the layer's parallax of 0.5 this
	// would be -50.
	EXPECT_FLOAT_EQ(d[0].state.m_translation.x, -100.f);
}

TEST_F(SceneTest, ThemeSpritesAtScaleZeroAreSkipped)
{
	singleLayerTheme("{'l', 'NOSUCHSPRITE'}", "{'g', 'NOSUCHSPRITE'}");
	// Each sprite has a zero on just one axis, as the position is divided by each axis's scale
	// separately. The second sits on the foreground layer.
	run("createThemeSprite('a', 'TREE', 10, 20, 0, 0, 1, 0, 0)");
	run("createThemeSprite('b', 'TREE', 10, 20, 0, 1, 0, 0, 1)");
	m_host->drawBackgroundNative();
	run("drawLayer(0) drawLayer(1)");
	m_host->drawForegroundNative();
	EXPECT_EQ(drawnNames(), "");
}

TEST_F(SceneTest, ThemeSpritesKeepTheirSheetWhenTheScriptsReleaseIt)
{
	singleLayerTheme("{'l', 'NOSUCHSPRITE'}");
	run("createThemeSprite('a', 'TREE', 10, 20, 0, 1, 1, 0, 0)");
	resources()->releaseSpriteSheet("theme");
	// The script-side lookup fails from here on, so the draw below works only because the theme
	// sprite holds on to what it needs.
	EXPECT_FALSE(resources()->getSprite("TREE"));
	m_host->drawBackgroundNative();
	EXPECT_EQ(drawnNames(), "TREE");
}

// Objects -----------------------------------------------------------------------------

namespace
{

// One object's properties and the passes expected to draw it. The z values 4.9 and 5 sit on either
// side of the limit above which an object belongs to pass 4 whatever its other flags.
struct PassCase
{
	const char*	label;
	float		mass;
	bool		texture;
	bool		isBird;
	bool		birdPass;
	float		zOrder;
	/** The passes that draw it: 1 to 4, and M for the masked batch. */
	const char*	passes;
};

} // namespace

TEST_F(SceneTest, PassMembership)
{
	// Below z 5, mass 0 leads to pass 1, or to the batch if there is a texture, and other masses
	// to pass 2. Being a bird moves the object to pass 3, though a textured static one stays in
	// the batch as well. The bird pass flag adds pass 3 for static objects but replaces pass 2 for
	// dynamic ones.
	const PassCase cases[] = {
		{"static", 0, false, false, false, 0, "1"},
		{"static z 4.9", 0, false, false, false, 4.9f, "1"},
		{"static bird", 0, false, true, false, 0, "3"},
		{"static textured", 0, true, false, false, 0, "M"},
		{"static textured bird", 0, true, true, false, 0, "M 3"},
		{"static bird pass", 0, false, false, true, 0, "1 3"},
		{"dynamic", 2, false, false, false, 0, "2"},
		{"dynamic textured", 2, true, false, false, 0, "2"},
		{"dynamic bird", 2, false, true, false, 0, "3"},
		{"dynamic bird pass", 2, false, false, true, 0, "3"},
		{"static z 5", 0, false, false, false, 5, "4"},
		{"dynamic bird z 999", 2, false, true, true, 999, "4"},
		{"static z -3", 0, false, false, false, -3, "1"},
	};
	for (const PassCase& c : cases)
	{
		// A new host per case, so no object or trajectory point from the previous case gets into
		// the log.
		destroyHost();
		makeHost();
		// The markers: a textured static block (so the batch renders) and a trajectory point.
		GameLua::RenderObjectData* mark = addObject("mark", "MARK", 0.f);
		mark->texture = resources()->getSpriteSheet("theme")->getImage();
		run("addToTrajectory(1, 0, 0)");
		GameLua::RenderObjectData* r = addObject("obj", "OBJ", c.mass, 1.f, 2.f, c.zOrder);
		r->isBird = c.isBird;
		r->birdPass = c.birdPass;
		if (c.texture)
			r->texture = resources()->getSpriteSheet("theme")->getImage();
		m_context->clearLog();
		run("drawGameNative()");

		std::string passes;
		// The log doesn't name passes, so they are told apart by the markers: draws before the
		// batch are pass 1, those between batch and trail are pass 2, and later ones are pass 3 or
		// 4. Nothing marks the border between the last two, so the z value decides there.
		int phase = 1;
		for (const testgr::Call& call : m_context->m_log)
		{
			if (call.name == "Primitive::render")
			{
				// Each object in the batch adds 6 vertices. The marker alone gives 6, so 12 means
				// the tested object is in it too.
				if (call.positions.size() == 12)
					passes += "M ";
				phase = 2;
			}
			else if (call.name == "Image::draw" && call.text == "rect")
			{
				// The log records an image and a source rectangle, not a name, so the sprite is
				// found by its image and the rectangle's corner.
				const auto it = m_spriteAt.find(std::make_tuple(call.object, int(call.args[2]), int(call.args[3])));
				const std::string name = it != m_spriteAt.end() ? it->second : "?";
				if (name == "TRAIL_WHITE_1")
					phase = 3;
				else if (name == "OBJ")
					passes += std::to_string(phase == 3 && c.zOrder >= 5 ? 4 : phase) + " ";
			}
		}
		if (!passes.empty())
			passes.pop_back();
		EXPECT_EQ(passes, c.passes) << c.label;
	}
}

TEST_F(SceneTest, ObjectsWithinAPassFollowTheTableOrder)
{
	std::vector<std::string> names;
	for (int i = 0; i < 12; ++i)
	{
		const std::string name = "o" + std::to_string(i * 7);
		names.push_back(name);
		GameLua::RenderObjectData* r = addObject(name.c_str(), "OBJ", 1.f, float(i), 0.f);
		// The draw position identifies the object, since all twelve share one sprite.
		r->drawX = float(i);
	}
	run("drawGameNative()");
	std::vector<std::string> expected;
	for (const std::string& name : objectOrder())
		expected.push_back(name);
	std::vector<std::string> seen;
	// Turns a position back into a name: x = 52 gives (52 + 8) / 20 = 3, and 3 * 7 makes "o21".
	// The 8 is the sprite's pivot and 20 the pixels per physics unit.
	for (const Drawn& d : drawn())
		seen.push_back("o" + std::to_string(int(std::lround((d.x + 8.f) / 20.f)) * 7));
	EXPECT_EQ(seen, expected);
	EXPECT_NE(expected, names);		// the table's order is not the creation order here
}

TEST_F(SceneTest, ObjectPoseStateAndWorldPixels)
{
	GameLua::RenderObjectData* r = addObject("o", "BLOCK", 1.f, 3.f, -2.f);
	r->drawAngle = 0.75f;
	m_host->setTopLeft(11.f, 12.f);
	GameLuaInspector::setWorldScale(*m_host, 1.5f);
	run("drawGameNative()");
	const std::vector<Drawn> d = drawn();
	ASSERT_EQ(d.size(), 1u);
	// World pixels = physics units * 20, the pivot on the point.
	EXPECT_EQ(d[0].x, 60.f - 20.f);
	EXPECT_EQ(d[0].y, -40.f - 10.f);
	EXPECT_EQ(d[0].state.m_translation.x, -11.f);
	EXPECT_EQ(d[0].state.m_translation.y, -12.f);
	EXPECT_EQ(d[0].state.m_scale.x, 1.5f);
	EXPECT_EQ(d[0].state.m_pivot.x, 20.f);
	EXPECT_EQ(d[0].state.m_pivot.y, 10.f);
	EXPECT_FLOAT_EQ(d[0].state.m_angle, 0.75f);
	EXPECT_FLOAT_EQ(d[0].state.m_axisX.x, cosf(0.75f));
	EXPECT_FLOAT_EQ(d[0].state.m_axisX.y, sinf(0.75f));
}

TEST_F(SceneTest, BackdropAtTwiceItsSizeAroundTheSamePoint)
{
	GameLua::RenderObjectData* r = addObject("moon", "OBJ", 0.f, 4.f, 6.f, 999.f);
	r->isBackdrop = true;
	m_host->setTopLeft(100.f, 50.f);
	GameLuaInspector::setWorldScale(*m_host, 0.5f);
	run("drawGameNative()");
	const std::vector<Drawn> d = drawn();
	ASSERT_EQ(d.size(), 1u);
	EXPECT_EQ(d[0].x, 40.f - 8.f);
	EXPECT_EQ(d[0].y, 60.f - 8.f);
	// The scale is doubled, 0.5 * 2 = 1, so the view offset is halved to keep the place on screen:
	// (32 + 8 - 50) * 1 = -10, the same as 0.5 * (80 - 100).
	EXPECT_EQ(d[0].state.m_translation.x, -50.f);
	EXPECT_EQ(d[0].state.m_translation.y, -25.f);
	EXPECT_EQ(d[0].state.m_scale.x, 1.f);
	// The pivot lands where an ordinary draw puts it: zoom * (20 x - topLeftX).
	EXPECT_EQ((d[0].x + 8.f + d[0].state.m_translation.x) * d[0].state.m_scale.x, 0.5f * (80.f - 100.f));
	// The doubled scale must not stay behind, or whatever is drawn next would be too large.
	EXPECT_EQ(m_context->getRenderState2D().m_scale.x, 0.5f);
	EXPECT_EQ(m_context->getRenderState2D().m_translation.x, -100.f);
}

TEST_F(SceneTest, CustomScaleLandsWhereAnUnscaledDrawWould)
{
	GameLua::RenderObjectData* r = addObject("b", "OBJ", 1.f, 4.f, 6.f);
	r->isBird = true;
	r->customScale = true;
	r->scaleX = 2.f;
	r->scaleY = 4.f;
	m_host->setTopLeft(100.f, 50.f);
	GameLuaInspector::setWorldScale(*m_host, 0.5f);
	run("drawGameNative()");
	std::vector<Drawn> d = drawn();
	ASSERT_EQ(d.size(), 1u);
	EXPECT_EQ(d[0].state.m_scale.x, 1.f);
	EXPECT_EQ(d[0].state.m_scale.y, 2.f);
	// Here the view offset goes into the draw position itself and not into the translation. In y
	// the pivot is at 17.5, which the scale of 2 takes to 35 = 0.5 * (120 - 50).
	EXPECT_EQ(d[0].state.m_translation.x, 0.f);
	EXPECT_EQ((d[0].x + 8.f) * 1.f, 0.5f * (80.f - 100.f));
	EXPECT_EQ((d[0].y + 8.f) * 2.f, 0.5f * (120.f - 50.f));
	EXPECT_EQ(m_context->getRenderState2D().m_scale.x, 0.5f);

	// At scale 0 it is skipped.
	r->scaleX = 0.f;
	m_context->clearLog();
	run("drawGameNative()");
	EXPECT_EQ(drawnNames(), "");
}

TEST_F(SceneTest, MaskedBatchTakesStaticTexturedObjectsOnScreen)
{
	game::SpriteSheet* material = addSheet("material", {{"M", 64, 64, 0, 0}});
	for (int i = 0; i < 3; ++i)
	{
		GameLua::RenderObjectData* r = addObject(("b" + std::to_string(i)).c_str(), "BLOCK", 0.f, float(i * 2), 1.f);
		run("setTexture('b" + std::to_string(i) + "', 'material')");
		EXPECT_EQ(r->texture, material->getImage());
	}
	// Far off screen: dropped from the batch.
	addObject("far", "BLOCK", 0.f, 1000.f, 1.f);
	// An unknown object or sheet is ignored. b0 keeps the texture it had, otherwise the batch
	// below would be one block short.
	run("setTexture('far', 'material') setTexture('nobody', 'material') setTexture('b0', 'nosuchsheet')");
	run("drawGameNative()");
	const std::vector<const testgr::Call*> renders = m_context->calls("Primitive::render");
	ASSERT_EQ(renders.size(), 1u);
	// Three blocks at 6 vertices each, in a single render call.
	EXPECT_EQ(renders[0]->positions.size(), 18u);
	EXPECT_EQ(renders[0]->text, "2d-sprite-alpha-masked");
	EXPECT_EQ(drawnNames(), "");
	// The batch is emptied once rendered, so the next frame doesn't draw these blocks again.
	EXPECT_EQ(GameLuaInspector::maskedImage(*m_host)->vertices(), 0);
}

TEST_F(SceneTest, SetSpriteSetTextureAndRollingSound)
{
	GameLua::RenderObjectData* r = addObject("o", "OBJ", 1.f);
	run("setSprite('o', 'BLOCK') setRollingSound('o', 'roll') setRollingSound('x', 'roll')");
	EXPECT_EQ(r->sprite, resources()->getSprite("BLOCK"));
	EXPECT_EQ(std::string(r->rollingSound.c_str()), "roll");
	run("setSprite('o', 'NOSUCHSPRITE')");
	// An unknown name clears the sprite instead of keeping the old one. The object stays in the
	// table and just isn't drawn.
	EXPECT_FALSE(r->sprite);
	run("drawGameNative()");
	EXPECT_EQ(drawnNames(), "");
	EXPECT_EQ(GameLuaInspector::objects(*m_host).size(), 1);
}

TEST_F(SceneTest, ObjectSpritesAndTexturesKeepTheirSheets)
{
	addSheet("material", {{"M", 64, 64, 0, 0}});
	// The first object is dynamic and drawn as a sprite; the second is static and textured, so it
	// goes through the batch. Together they cover held sprites and held textures.
	addObject("o", "OBJ", 1.f);
	addObject("s", "OBJ", 0.f);
	run("setSprite('o', 'OBJ') setSprite('s', 'OBJ') setTexture('s', 'material')");
	// As do the objects the physics natives make.
	run("objects.world = {} createBox('made', 'BLOCK', 10, 2, 1, 1, 1, 0.5, 0.2, true, false, 7)");
	resources()->releaseSpriteSheet("objects");
	resources()->releaseSpriteSheet("material");
	EXPECT_FALSE(resources()->getSprite("OBJ"));
	run("drawGameNative()");
	// The textured object shows up in the render count below, not in this list of names.
	EXPECT_EQ(drawnNames(), "OBJ BLOCK");
	EXPECT_EQ(m_context->count("Primitive::render"), 1);
}

TEST_F(SceneTest, TrajectoriesCycleThroughTheTrailSprites)
{
	run("startNewTrajectory()");
	// Four points for three trail sprites, so the fourth has to wrap round to the first. The puff
	// uses a sprite of its own and comes after the points.
	for (int j = 0; j < 4; ++j)
		run("addToTrajectory(2, " + std::to_string(10 * j) + ", 5)");
	run("addPuffToTrajectory(3, 7, 8)");
	run("drawGameNative()");
	EXPECT_EQ(drawnNames(), "TRAIL_WHITE_1 TRAIL_WHITE_2 TRAIL_WHITE_3 TRAIL_WHITE_1 BIRD_SPECIAL");
	const std::vector<Drawn> d = drawn();
	// World pixels, no factor 20, the angle reset.
	EXPECT_EQ(d[1].x, 10.f - 2.f);
	EXPECT_EQ(d[4].x, 7.f - 3.f);
	EXPECT_EQ(d[4].state.m_angle, 0.f);
}

TEST_F(SceneTest, DrawGameDrawsTheInGameParticles)
{
	// Fixed scales and no random birth position keep the particle's drawing predictable.
	run("particleTable = { particles = { p = { lifeTime = 1, sprites = {'OBJ'}, emitter_box = {},"
		" minScaleBegin = 1, maxScaleBegin = 1, randomizeBirthPosition = false } } }");
	// The two calls differ just in their last flag, and one OBJ is expected: drawGameNative draws
	// one of the two kinds and leaves out the other.
	run("_G.particles.addParticles('p', 1, 5, -5, 0, 0, 0, false, false)");
	run("_G.particles.addParticles('p', 1, 5, -5, 0, 0, 0, false, true)");
	run("drawGameNative()");
	EXPECT_EQ(drawnNames(), "OBJ");
}
