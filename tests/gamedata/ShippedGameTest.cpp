// The shipped game run in-process as the shell runs it: the game's hooks, the
// game application and the main script on a copy of the built data folder,
// with the real physics, particles and sound (OpenAL's null device), drawing
// on the recording fake context, driven frame by frame with the keys a
// player presses.
#include "support/gamehost/GameHostFixture.h"

#include "GameApp.h"
#include "Particles.h"

#include <framework/App.h>
#include <game/BitmapFont.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

	/**
	 * The left button pressed on the bird that waits in the sling and held
	 * while the pointer goes to (x, y): the pull points from the band to
	 * (x, y) as far as the band stretches.
	 */
	void pullTo( int x, int y )
	{
		const float zoom = GameLuaInspector::worldScale(host());
		const float bx = std::stof(evalGame("objects.world[currentBirdName].x"));
		const float by = std::stof(evalGame("objects.world[currentBirdName].y"));
		m_game->mouseMove(static_cast<int>(std::lround((bx * 20.f - GameLuaInspector::topLeftX(host())) * zoom)),
			static_cast<int>(std::lround((by * 20.f - GameLuaInspector::topLeftY(host())) * zoom)));
		frames(1);
		m_game->keyDown(App::KEY_LBUTTON);
		frames(1);
		m_game->mouseMove(x, y);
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
// pulled with the left button to (122, 370), hits the right-hand structure
// and breaks the plank under the two top crates, which then fall (or break)
// instead of hanging where the plank held them. The second, pulled to
// (100, 400), ends in the lake. The result waits until the level is at rest, which the water's drag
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
	ASSERT_TRUE(framesUntil("currentBirdName == 'bird1'", 60 * 5));
	frames(80);
	pullTo(122, 370);
	frames(10);
	ASSERT_EQ(evalGame("objects.world.wood1.y .. ' ' .. objects.world.wood2.y"), "-11.61 -11.61");
	m_game->keyUp(App::KEY_LBUTTON);
	frames(1);
	ASSERT_TRUE(framesUntil("objects.world.plank1 == nil", 60 * 3)) << "the plank did not break";
	frames(60 * 2);
	// Each crate is down by more than a unit, or broke.
	for (const std::string crate : {"wood1", "wood2"})
		EXPECT_EQ(evalGame("objects.world." + crate + " == nil or objects.world." + crate + ".y > -10.5"), "true")
			<< crate << " at " << evalGame("objects.world." + crate + ".y");

	ASSERT_TRUE(framesUntil("currentBirdName == 'bird2'", 60 * 25));
	frames(80);
	pullTo(100, 400);
	frames(10);
	m_game->keyUp(App::KEY_LBUTTON);
	frames(1);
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

// A box on the screen, in pixels.
struct ScreenBox
{
	double	left, top, right, bottom;

	bool overlaps( const ScreenBox& b ) const
	{
		return left < b.right && b.left < right && top < b.bottom && b.top < bottom;
	}

	bool inside( const ScreenBox& b ) const
	{
		return b.left <= left && right <= b.right && b.top <= top && bottom <= b.bottom;
	}

	void add( const ScreenBox& b )
	{
		left = std::min(left, b.left);
		top = std::min(top, b.top);
		right = std::max(right, b.right);
		bottom = std::max(bottom, b.bottom);
	}

	std::string text() const
	{
		std::ostringstream out;
		out << "(" << left << ", " << top << ")-(" << right << ", " << bottom << ")";
		return out.str();
	}
};

/** Where an image draw of the texture-coordinate form (unturned) lands on the screen. */
ScreenBox screenBoxOf( const testgr::Call& c )
{
	const gr::RenderState2D& s = c.state;
	return {(c.args[0] + s.m_translation.x) * s.m_scale.x, (c.args[1] + s.m_translation.y) * s.m_scale.y,
		(c.args[0] + s.m_translation.x + c.args[2]) * s.m_scale.x, (c.args[1] + s.m_translation.y + c.args[3]) * s.m_scale.y};
}

/** Whether the call draws the sprite: its sheet's image, its texture coordinates. */
bool drawsSprite( const testgr::Call& c, const game::Sprite& sprite )
{
	if (c.name != "Image::draw" || c.text != "uv" || c.object != sprite.getSheet()->getImage())
		return false;
	const math::float2* uv = sprite.getTextureCoordinates();
	return c.args[4] == uv[0].x && c.args[5] == uv[0].y && c.args[10] == uv[3].x && c.args[11] == uv[3].y;
}

// The title in windows from the smallest (a 640 x 480 screen in full screen)
// to 2560 x 1440, landscape, square and portrait, with both best scores and
// a line about a save that failed at its foot, at every zoom the wheel
// reaches (out to the least, in to the greatest and out again, a step a
// frame): the sun stands whole in the window, and none of what the title
// draws over the scenery (the name, the prompt, the lines of the help, the
// level names and their best scores, the foot line, each string with its
// dark copies) overlaps its box. The boxes are those of the images drawn
// (the sprites and each string's glyphs) on the recording context.
TEST_F(ShippedGame, TheTitlesLinesKeepClearOfTheWholeSunAtEverySizeAndZoom)
{
	const std::pair<int, int> SIZES[] = {
		{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}, {800, 480}, {1024, 576},
		{1024, 600}, {1024, 640}, {1280, 720}, {1280, 800}, {1366, 768}, {1440, 900}, {1600, 900}, {1680, 1050},
		{1920, 1080}, {1920, 1200}, {2560, 1080}, {2560, 1440}, {800, 800}, {1024, 1024}, {1440, 1440},
		{480, 640}, {600, 800}, {768, 1024}, {720, 1280}, {800, 1280}, {1024, 1280}, {900, 1600}, {1080, 1920},
		{1200, 1920}, {1440, 2560},
	};
	// Wheel steps: more than the wheel's whole range (17 steps) each way.
	const int OUT = 10, IN = 20;
	runGame("highscores.level1 = 23100; highscores.level2 = 18500");
	frames(2);
	runGame("saveError = 'Could not save in /home/player/.local/share/com.dunor.pelzor: Read-only file system'");
	game::Resources* resources = GameLuaInspector::resources(host());
	const game::Sprite* sun = resources->getSprite("BG_SUN");
	const game::Sprite* logo = resources->getSprite("LOGO");
	ASSERT_TRUE(sun && logo);
	std::vector<const void*> fonts;
	for (const char* font : {"FONT_BASIC", "FONT_DARK"})
	{
		resources->useFont(font);
		const game::BitmapFont* bitmap = dynamic_cast<const game::BitmapFont*>(resources->getFont());
		ASSERT_NE(bitmap, nullptr) << font;
		fonts.push_back(bitmap->getGlyphSheet()->getImage());
	}

	for (const auto& size : SIZES)
	{
		m_context->m_width = size.first;
		m_context->m_height = size.second;
		m_game->resolutionChanged();
		frames(1);
		bool failed = false;
		for (int i = 0; i < OUT + 2 * IN; ++i)
		{
			const int step = i < OUT || i >= OUT + IN ? -1 : 1;
			const std::string window = std::to_string(size.first) + " x " + std::to_string(size.second) +
				", wheel step " + std::to_string(i) + " (" + std::to_string(step) + ")";
			m_game->mouseWheel(step);
			m_context->clearLog();
			frames(1);

			// The sun's box and the name's; each copy of a string is the run
			// of glyphs that one font draws one after another, each right of
			// the last, and the copies that overlap the one before make one line.
			std::vector<ScreenBox> suns, lines;
			bool lastWasText = false;
			const void* font = nullptr;
			double lastX = 0.0;
			for (const testgr::Call& c : m_context->m_log)
			{
				const bool glyph = c.name == "Image::draw" && std::find(fonts.begin(), fonts.end(), c.object) != fonts.end();
				const bool sunDrawn = drawsSprite(c, *sun), logoDrawn = drawsSprite(c, *logo);
				if (sunDrawn || logoDrawn || glyph)
				{
					EXPECT_EQ(c.state.m_angle, 0.f) << window;
					const ScreenBox box = screenBoxOf(c);
					if (sunDrawn)
						suns.push_back(box);
					else if (logoDrawn)
						lines.push_back(box);
					else if ((c.object == font && c.args[0] > lastX) || (lastWasText && lines.back().overlaps(box)))
						lines.back().add(box);
					else
						lines.push_back(box);
				}
				lastWasText = glyph || (lastWasText && !sunDrawn && !logoDrawn);
				font = glyph ? c.object : nullptr;
				lastX = glyph ? c.args[0] : 0.0;
			}
			// The first fault of a size fails it.
			std::ostringstream fault;
			if (suns.size() != 1)
				fault << suns.size() << " suns drawn";
			else if (!suns[0].inside({0.0, 0.0, double(size.first), double(size.second)}))
				fault << "the sun not whole in the window at " << suns[0].text();
			// The name, the prompt, the help's lines, two names and their scores, the foot line.
			else if (lines.size() < 8)
				fault << lines.size() << " lines drawn";
			for (const ScreenBox& line : lines)
				if (fault.str().empty() && line.overlaps(suns[0]))
					fault << "a line at " << line.text() << ", the sun at " << suns[0].text();
			if (!fault.str().empty() && !failed)
				ADD_FAILURE() << window << ": " << fault.str();
			failed = failed || !fault.str().empty();
		}
	}
}

} // namespace
