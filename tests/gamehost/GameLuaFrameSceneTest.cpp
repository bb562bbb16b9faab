// The frame's work on the scene after the scripts' update: the theme sprites
// of the background layers drift and wrap around the screen, the particle
// lists advance, and the menu particles are drawn in screen space unless the
// scripts drew them already.
#include "SceneFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gamehosttest;

namespace
{

const char* const DEFINITIONS =
	"particleTable = { particles = {\n"
	"  plain = { lifeTime = 10, sprites = {'P1'}, emitter_box = {}, randomizeBirthPosition = false,\n"
	"    minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1 },\n"
	"}}\n";

class GameLuaFrameScene : public SceneFixture
{
protected:
	void SetUp() override
	{
		SceneFixture::SetUp();
		makeHost();
		addSheet("theme", {{"SKY", 64, 32, 0, 0}, {"CLOUD", 20, 10, 5, 5}, {"P1", 8, 8, 4, 4}});
		run(DEFINITIONS);
		run("function calculatePlaytime() end\n"
			"function applyForcesAtPhysicsStep() end function waterUpdate() end function removeBlocks() end\n"
			"function clearLuaForceFunctions() end\n"
			"inAdvance = false\n"
			"function update() if inAdvance then drawMenuParticlesInAdvance() end end\n"
			"setWorldGravity(0, 0)\n"
			"setPhysicsEnabled(true)\n"
			// The right edge of the world lies at the screen width over 0.5.
			"minWorldScale = 0.5 setWorldScale(1)\n"
			"setPhysicsSimulationScale(2)\n"
			// Layer 0 a colour band (x, width and scale 0); layer 1 at x 10, scale 2, 64 wide.
			"blockTable = { themes = { sky = { color = {r = 1, g = 2, b = 3}, groundColor = {r = 4, g = 5, b = 6},\n"
			"  bgLayers = { {rect = {r = 1, g = 2, b = 3, a = 4}}, {'sky', 'SKY', 1, 2, false, 10} },\n"
			"  fgLayers = {} } } }\n"
			"setTheme('sky')\n");
		m_context->clearLog();
	}

	void reset()	{TearDown(); SetUp();}

	const GameLua::ThemeSpriteData& themeSprite( int layer, int i )
	{
		return GameLuaInspector::backgroundLayers(*m_host)[layer].sprites[i];
	}

	const Particles& lists()	{return particles();}

	/** The draws of the particle sprite. */
	std::vector<Drawn> particleDraws() const
	{
		std::vector<Drawn> out;
		for (const Drawn& d : drawn())
			if (d.sprite == "P1")
				out.push_back(d);
		return out;
	}
};

} // namespace

TEST_F(GameLuaFrameScene, ThemeSpritesDriftAndWrapAroundTheScreen)
{
	// Screen width 640 over the smallest world scale 0.5: the right bound is
	// the layer's x + 1280. The left bound of layer 1 is 10 - 0.5 * 2 * 64
	// minus 1.1 times the sprite's width (20) times its scaleX. The wrap
	// compares the position before the move (x * 2 minus the pivot 5 * scaleX).
	struct Case
	{
		int			layer;
		const char*	sprite;
		float		x;
		float		speed;
		float		scaleX;
		float		after;
	};
	const Case CASES[] = {
		// Left of the left bound (-76), moving left: back at the right edge.
		{1, "CLOUD", -40.f, -10.f, 1.f, (1290.f + 5.f) / 2.f},
		// Just inside the left bound: it moves on.
		{1, "CLOUD", -35.f, -10.f, 1.f, -40.f},
		// Past the right bound (1290), moving right: back at the left edge.
		{1, "CLOUD", 650.f, 10.f, 1.f, (-76.f + 5.f) / 2.f},
		{1, "CLOUD", 647.f, 10.f, 1.f, 652.f},
		// Beyond an edge but moving away from it: no wrap.
		{1, "CLOUD", -1000.f, 10.f, 1.f, -995.f},
		{1, "CLOUD", 700.f, -10.f, 1.f, 695.f},
		// The scale widens the sprite, and so the left bound (-98), and its pivot.
		{1, "CLOUD", -43.f, -10.f, 2.f, -48.f},
		{1, "CLOUD", -45.f, -10.f, 2.f, (1290.f + 10.f) / 2.f},
		// No speed: never moved.
		{1, "CLOUD", -1000.f, 0.f, 1.f, -1000.f},
		// An unknown sprite moves with no width and no pivot.
		{1, "NOSUCH", 646.f, 10.f, 1.f, (10.f - 64.f) / 2.f},
		// A colour band has width 0; its right bound is 0 + 1280 all the same.
		{0, "CLOUD", 645.f, 10.f, 1.f, (-22.f + 5.f) / 2.f},
		{0, "CLOUD", 600.f, 10.f, 1.f, 605.f},
	};
	for (const Case& c : CASES)
	{
		reset();
		run("createThemeSprite('s', '" + std::string(c.sprite) + "', " + std::to_string(c.x) + ", 7, " +
			std::to_string(c.speed) + ", " + std::to_string(c.scaleX) + ", 1, 0, " + std::to_string(c.layer) + ")");
		m_host->update(0.5f);
		const GameLua::ThemeSpriteData& s = themeSprite(c.layer, 0);
		EXPECT_FLOAT_EQ(s.x, c.after) << c.sprite << " at " << c.x << " speed " << c.speed << " on layer " << c.layer;
		EXPECT_EQ(s.y, 7.f);
	}
}

TEST_F(GameLuaFrameScene, ThemeSpritesStayWhilePhysicsIsOff)
{
	run("createThemeSprite('s', 'CLOUD', -40, 7, -10, 1, 1, 0, 1) setPhysicsEnabled(false)");
	m_host->update(0.5f);
	EXPECT_EQ(themeSprite(1, 0).x, -40.f);
	run("setPhysicsEnabled(true)");
	m_host->update(0.5f);
	EXPECT_FLOAT_EQ(themeSprite(1, 0).x, (1290.f + 5.f) / 2.f);
}

TEST_F(GameLuaFrameScene, InGameAndLevelParticlesAdvanceOnlyWithPhysics)
{
	for (bool physics : {true, false})
	{
		reset();
		run(std::string("setPhysicsEnabled(") + (physics ? "true" : "false") + ")\n"
			"_G.particles.addParticles('plain', 1, 0, -100, 0, 0, 0, true, false)\n"
			"_G.particles.addParticles('plain', 1, 0, -100, 0, 0, 0, true, true)\n"
			"_G.particles.addLevelParticles('plain', 1, 0, -100, 0, 0, 0, true)\n");
		m_host->update(0.5f);
		ASSERT_EQ(lists().ingame().size(), 1);
		ASSERT_EQ(lists().menu().size(), 1);
		ASSERT_EQ(lists().level().size(), 1);
		EXPECT_EQ(lists().ingame()[0].age, physics ? 0.5f : 0.f) << physics;
		EXPECT_EQ(lists().level()[0].age, physics ? 0.5f : 0.f) << physics;
		// The menu list runs in every frame.
		EXPECT_EQ(lists().menu()[0].age, 0.5f) << physics;
	}
}

TEST_F(GameLuaFrameScene, MenuParticlesDrawnOnceInScreenSpace)
{
	for (bool inAdvance : {false, true})
	{
		reset();
		run(std::string("g_menu_particle_scale = 1 inAdvance = ") + (inAdvance ? "true" : "false") + "\n"
			"_G.particles.addParticles('plain', 1, 300, 40, 0, 0, 0, true, true)\n");
		// A view left over from earlier drawing.
		m_context->getRenderState2D().m_translation = math::float2(33.f, 44.f);
		m_context->getRenderState2D().m_scale = math::float2(3.f, 3.f);
		m_host->update(0.f);
		const std::vector<Drawn> d = particleDraws();
		ASSERT_EQ(d.size(), 1u) << inAdvance;
		if (!inAdvance)
		{
			EXPECT_EQ(d[0].state.m_translation.x, 0.f);
			EXPECT_EQ(d[0].state.m_translation.y, 0.f);
			EXPECT_EQ(d[0].state.m_scale.x, 1.f);
			EXPECT_EQ(d[0].state.m_scale.y, 1.f);
			EXPECT_EQ(d[0].x + 4.f, 300.f);
			EXPECT_EQ(d[0].y + 4.f, 40.f);
		}
		// The flag is cleared by the next frame.
		run("inAdvance = false");
		m_context->clearLog();
		m_host->update(0.f);
		EXPECT_EQ(particleDraws().size(), 1u) << inAdvance;
	}
}

TEST_F(GameLuaFrameScene, TheMenuDrawResetsTheViewUnlessDrawnInAdvance)
{
	// In full screen nothing draws after the menu particles, so the frame
	// leaves the 2D state as their draw set it, with or without particles.
	for (bool inAdvance : {false, true})
	{
		reset();
		m_os.fullscreen = true;
		run(std::string("inAdvance = ") + (inAdvance ? "true" : "false"));
		m_context->m_renderState.m_translation = math::float2(33.f, 44.f);
		m_context->m_renderState.m_scale = math::float2(3.f, 3.f);
		m_context->m_renderState.m_alpha = 0.5f;
		m_host->update(0.f);
		const gr::RenderState2D& s = m_context->m_renderState;
		EXPECT_EQ(s.m_translation.x, inAdvance ? 33.f : 0.f) << inAdvance;
		EXPECT_EQ(s.m_translation.y, inAdvance ? 44.f : 0.f) << inAdvance;
		EXPECT_EQ(s.m_scale.x, inAdvance ? 3.f : 1.f) << inAdvance;
		EXPECT_EQ(s.m_scale.y, inAdvance ? 3.f : 1.f) << inAdvance;
		// Only the view is reset.
		EXPECT_EQ(s.m_alpha, 0.5f) << inAdvance;
	}
}
