// The shipped game run in-process as the shell runs it: the game's hooks, the
// game application and the main script on a copy of the built data folder,
// with the real physics, particles and sound (OpenAL's null device), drawing
// on the recording fake context, driven frame by frame with the keys a
// player presses.
#include "support/gamehost/GameHostFixture.h"

#include "GameApp.h"
#include "Particles.h"

#include <framework/App.h>
#include <game/Resources.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>

using gamehosttest::GameHostFixture;
typedef framework::App App;
namespace fs = std::filesystem;

namespace
{

class ShippedGame : public GameHostFixture
{
protected:
	GameApp*	m_game = nullptr;

	void SetUp() override
	{
		GameHostFixture::SetUp();
		// One application at a time: the game's replaces the fixture's.
		m_app.reset();
		fs::copy(JU_GAME_DATA, dataPath(""), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
		App::Configuration config;
		framework::configure(config, m_os);
		m_game = static_cast<GameApp*>(framework::init(&m_os, m_context));
		ASSERT_NE(m_game, nullptr);
		// As the shell does when the application becomes active.
		m_game->activate(true);
		m_game->activateAudio(true);
	}

	void TearDown() override
	{
		App::deleteApp();
		m_game = nullptr;
		setSaveRoot(savePath(""));
		GameHostFixture::TearDown();
	}

	GameLua& host()		{return *m_game->getGameLua();}

	/** Runs a chunk in the game table. */
	void runGame( const std::string& chunk )
	{
		host().luaState()->compile(chunk.c_str(), static_cast<int>(chunk.size()), "test.lua", &host());
	}

	/** A Lua expression of the game table, by tostring. */
	std::string evalGame( const std::string& expression )
	{
		runGame("__result = _G.tostring(" + expression + ")");
		const lang::String value = host().getString("__result");
		host().remove("__result");
		return std::string(value.c_str(), static_cast<size_t>(value.length()));
	}

	void frames( int n )
	{
		for (int i = 0; i < n; ++i)
			m_game->update(1.f / 60.f, m_context, 3);
	}

	void press( App::KeyType key )
	{
		m_game->keyDown(key);
		frames(1);
		m_game->keyUp(key);
	}

	/** Runs frames until expression is true, at most limit of them; whether it became true. */
	bool framesUntil( const std::string& expression, int limit )
	{
		for (int i = 0; i < limit; ++i)
		{
			if (evalGame(expression) == "true")
				return true;
			frames(1);
		}
		return evalGame(expression) == "true";
	}

	/**
	 * Runs seconds of frames without input and returns what moved on its own:
	 * every object (but the bird in the sling) that went farther than 0.02
	 * physics units or turned more than 0.01 radians, and "roll" when the
	 * rolling sound played; "" when nothing did.
	 */
	std::string movedWithoutInput( float seconds )
	{
		struct Pose {float x, y, angle;};
		std::map<std::string, Pose> start;
		for (auto it = GameLuaInspector::objects(host()).begin(); it; ++it)
			start[it.key().c_str()] = {it.value()->drawX, it.value()->drawY, it.value()->drawAngle};
		const std::string inSling = evalGame("currentBirdName");
		std::map<std::string, bool> moved;
		bool rolled = false;
		for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i)
		{
			frames(1);
			rolled = rolled || GameLuaInspector::resources(host())->isAudioPlaying("roll");
			for (auto it = GameLuaInspector::objects(host()).begin(); it; ++it)
			{
				const std::string name = it.key().c_str();
				const GameLuaInspector::Record& r = *it.value();
				const Pose& p = start[name];
				if (name != inSling && (std::hypot(r.drawX - p.x, r.drawY - p.y) > 0.02f ||
					std::fabs(r.drawAngle - p.angle) > 0.01f))
					moved[name] = true;
			}
		}
		std::string text;
		for (const auto& m : moved)
			text += m.first + " ";
		return text + (rolled ? "roll" : "");
	}

	/** Launches the birds of the level as they come, aimed as they are, until its result. */
	void playToTheResult( const std::string& levelKey )
	{
		const std::string result = "_G.type(highscores." + levelKey + ") == 'number'";
		for (int bird = 0; bird < 2 && evalGame(result) != "true"; ++bird)
		{
			ASSERT_TRUE(framesUntil("currentBirdName ~= ''", 60 * 15)) << levelKey;
			frames(80);
			press(App::KEY_SPACE);
			ASSERT_TRUE(framesUntil("currentBirdName ~= '' or " + result, 60 * 15)) << levelKey;
		}
		ASSERT_TRUE(framesUntil(result, 60 * 15)) << levelKey;
	}

	/** Points and puffs in the six kept trajectory lists. */
	int trajectoryEntries()
	{
		int n = 0;
		for (int i = 0; i < 6; ++i)
			n += GameLuaInspector::trajectoryPoints(host(), i).size() + GameLuaInspector::trajectoryPuffs(host(), i).size();
		return n;
	}
};

// Nothing moves in a level before the player launches: the objects lie where
// the level puts them and the stone ball's rolling sound stays off. After the
// last level's result, the title shows nothing of its flights and particles.
TEST_F(ShippedGame, LevelsRestUntilTheFirstLaunchAndTheTitleStartsClean)
{
	frames(30);
	press(App::KEY_SPACE);
	ASSERT_EQ(evalGame("loadedObjects.filename"), "level1.lua");
	EXPECT_EQ(evalGame("currentBirdName"), "bird1");
	EXPECT_EQ(movedWithoutInput(4.f), "");
	playToTheResult("level1");

	press(App::KEY_SPACE);
	ASSERT_EQ(evalGame("loadedObjects.filename"), "level2.lua");
	EXPECT_EQ(movedWithoutInput(4.f), "");
	playToTheResult("level2");

	// The result shows the flights and the dust where the last bird ended.
	EXPECT_GT(trajectoryEntries(), 0);
	Particles* particles = GameLuaInspector::particles(host());
	EXPECT_GT(particles->ingame().size(), 0);
	press(App::KEY_SPACE);
	frames(10);
	EXPECT_EQ(trajectoryEntries(), 0);
	EXPECT_EQ(particles->ingame().size(), 0);
	EXPECT_EQ(particles->level().size(), 0);
	EXPECT_GT(particles->menu().size(), 0);
}

// Level 2 in a 1024 x 640 window, played with the pointer. The first bird,
// aimed from (122, 370), hits the right-hand structure and breaks the plank
// under the two top crates, which then fall (or break) instead of hanging
// where the plank held them. The second, aimed from (100, 400), ends in the
// lake. The result waits until the level is at rest, which the water's drag
// brings about within seconds: once it shows, nothing in the level moves.
TEST_F(ShippedGame, LevelTwosCratesFallWithTheirPlankAndTheResultWaitsForRest)
{
	frames(30);
	press(App::KEY_SPACE);
	for (int bird = 0; bird < 2; ++bird)
	{
		ASSERT_TRUE(framesUntil("currentBirdName ~= ''", 60 * 15));
		frames(80);
		const std::string flown = evalGame("currentBirdName");
		press(App::KEY_SPACE);
		// Out of the level at once.
		runGame("objects.world." + flown + ".frozen = true; setSleeping('" + flown + "', true)");
	}
	ASSERT_TRUE(framesUntil("_G.type(highscores.level1) == 'number'", 60 * 20));
	press(App::KEY_SPACE);
	ASSERT_EQ(evalGame("loadedObjects.filename"), "level2.lua");

	m_context->m_width = 1024;
	m_context->m_height = 640;
	m_game->resolutionChanged();
	m_game->mouseMove(122, 370);
	ASSERT_TRUE(framesUntil("currentBirdName == 'bird1'", 60 * 5));
	frames(80);
	ASSERT_EQ(evalGame("objects.world.wood1.y .. ' ' .. objects.world.wood2.y"), "-11.61 -11.61");
	press(App::KEY_SPACE);
	ASSERT_TRUE(framesUntil("objects.world.plank1 == nil", 60 * 3)) << "the plank did not break";
	frames(60 * 2);
	// Each crate is down by more than a unit, or broke.
	for (const std::string crate : {"wood1", "wood2"})
		EXPECT_EQ(evalGame("objects.world." + crate + " == nil or objects.world." + crate + ".y > -10.5"), "true")
			<< crate << " at " << evalGame("objects.world." + crate + ".y");

	ASSERT_TRUE(framesUntil("currentBirdName == 'bird2'", 60 * 25));
	m_game->mouseMove(100, 400);
	frames(80);
	press(App::KEY_SPACE);
	int frame = 0;
	for (; frame < 60 * 25 && evalGame("_G.type(highscores.level2) == 'number'") != "true"; ++frame)
		frames(1);
	EXPECT_LT(frame, 60 * 12) << "the result came after " << frame / 60.f << " s";
	struct Pose {float x, y;};
	std::map<std::string, Pose> atResult;
	for (auto it = GameLuaInspector::objects(host()).begin(); it; ++it)
		atResult[it.key().c_str()] = {it.value()->drawX, it.value()->drawY};
	frames(60 * 2);
	std::string moved;
	for (const auto& p : atResult)
	{
		const GameLuaInspector::Record* r = GameLuaInspector::object(host(), p.first.c_str());
		if (!r || std::hypot(r->drawX - p.second.x, r->drawY - p.second.y) > 0.1f)
			moved += p.first + " ";
	}
	EXPECT_EQ(moved, "") << "moved or went after the result";
}

// A level that does not load leaves the player on the title and says why on
// standard error: the host names the file and the reason, the scripts add
// their own line.
TEST_F(ShippedGame, ALevelThatDoesNotLoadIsNamedOnStandardError)
{
	const std::string file = dataPath("levels/level1.lua");
	std::string noise;
	std::mt19937 random(7);
	for (int i = 0; i < 333; ++i)
		noise += static_cast<char>(random() & 0xff);
	struct Case
	{
		const char*	note;
		bool		missing;
		std::string	reason;
	};
	const Case CASES[] = {
		{"random bytes", false, file + " does not decrypt with the data key"},
		{"missing", true, "Failed to open " + file + " with errno 2"},
	};
	frames(30);
	for (const Case& c : CASES)
	{
		if (c.missing)
			fs::remove(file);
		else
			writeFile(file, noise);
		testing::internal::CaptureStderr();
		press(App::KEY_SPACE);
		frames(10);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
			"Unable to load level levels/level1.lua: " + c.reason + "\nLevel levels/level1 did not load\n") << c.note;
		EXPECT_EQ(evalGame("_G.type(loadedObjects)"), "nil") << c.note;
		EXPECT_EQ(GameLuaInspector::objects(host()).size(), 0) << c.note;
	}
}

} // namespace
