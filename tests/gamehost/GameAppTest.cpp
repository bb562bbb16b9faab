// The game application over the fake OS interface and context, with a data
// folder written by the test (encrypted star limits, blocks and main script):
// the hooks, construction and destruction, key and cursor tables, volume
// keys, the wheel's zoom tween, the trackpad gestures and the frame.
#include "support/gamehost/GameHostFixture.h"

#include "GameApp.h"
#include "OrientationObserver.h"

#include <audio/common/AudioOutput.h>
#include <content/RgbaCanvas.h>
#include <content/SheetData.h>
#include <io/FileOutputStream.h>
#include <lua/LuaException.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using gamehosttest::GameHostFixture;
// Drives a GameApp through the hooks and event calls a shell would use, and checks what it leaves
// in the Lua game table, the fake context's call log, the audio output and the save folder. A test
// changes the fake OS, the context or the data files first where start-up has to see the change,
// then calls launch(), feeds in events and runs frame(), which is where most events take effect.
// Script values come back as text through Lua's tostring, so they are compared as strings. Only
// one application lives at a time, so tests that launch once per table row call reset() in
// between. The gesture tests use a derived fixture that has already launched, and the last two
// tests check free math functions with no application at all.
typedef framework::App App;

namespace
{

/** The main script: records the order of the start-up and forwards update to onUpdate. */
const char LOGIC[] =
	"order = ''\n"
	"function updateValues() sawStars = _G.type(starTable) == 'table' order = order .. 'values;' end\n"
	"function createStartUpAssets() order = order .. 'assets;' end\n"
	"function calculatePlaytime() settings.locale = _G.res.getLocale() .. '!' end\n"
	"function gameResumed() order = order .. 'resumed;' end\n"
	"function gamePaused() order = order .. 'paused;' end\n"
	"function resolutionChanged(w, h) order = order .. 'resolution ' .. w .. ' ' .. h .. ';' end\n"
	"function update(dt, again) if onUpdate then onUpdate(dt) end end\n";

// Prepares the data folder but leaves the launch to the test, so that files and fakes can still be
// changed before construction reads them.
class GameAppFixture : public GameHostFixture
{
protected:
	// Not an owner: App holds the application and deleteApp() destroys it. Null before launch()
	// and after a launch that threw.
	GameApp*	m_gameApp = nullptr;

	void SetUp() override
	{
		GameHostFixture::SetUp();
		// One application at a time: the game's replaces the fixture's.
		m_app.reset();
		// Written through writeDataFile because the application decrypts its data files; plain
		// text from writeFile is refused, as the "not encrypted" case below relies on.
		writeDataFile("scripts/starLimits.lua", "level1 = {10, 20, 30}");
		writeDataFile("scripts/blocks.lua", "damageFactors = {}");
		writeDataFile("scripts_common/gamelogic.lua", LOGIC);
	}

	void TearDown() override
	{
		// Destroying the application runs a script function and saves the settings, so it comes
		// before the base class takes its environment down. It also runs when no application is
		// left, after a failed launch or a test that already deleted it.
		App::deleteApp();
		m_gameApp = nullptr;
		setSaveRoot(savePath(""));
		GameHostFixture::TearDown();
	}

	// Both calls are virtual: in this fixture the result is prepared files and no application,
	// while in GameAppGestures it is a freshly launched one.
	void reset()		{TearDown(); SetUp();}

	/** The hooks as the shell calls them. */
	GameApp* launch()
	{
		App::Configuration config;
		// Must come before init: it fills the static folder names that the constructor reads and
		// then clears.
		framework::configure(config, m_os);
		m_gameApp = static_cast<GameApp*>(framework::init(&m_os, m_context));
		return m_gameApp;
	}

	// Valid only between a successful launch() and deleteApp().
	GameLua* host()		{return m_gameApp->getGameLua();}

	/** Runs a chunk in the application's game table. */
	void runApp( const std::string& chunk )
	{
		// The game table is the chunk's environment, so plain assignments land in it and the
		// standard functions are reached through _G.
		host()->luaState()->compile(chunk.c_str(), static_cast<int>(chunk.size()), "test.lua", host());
	}

	/** A Lua expression of the application's game table, by tostring. */
	std::string evalApp( const std::string& expression )
	{
		// tostring makes nil and booleans readable as text, so an unset value comes back as "nil".
		// The helper entry is removed again so that it does not stay in the table under test.
		runApp("__result = _G.tostring(" + expression + ")");
		const lang::String value = host()->getString("__result");
		host()->remove("__result");
		return std::string(value.c_str(), static_cast<size_t>(value.length()));
	}

	void frame( float dt = 1.f / 60.f )		{m_gameApp->update(dt, m_context, 3);}

	/** Collects text(dt) of every GameLua::update in frameLog. */
	void logFrames( const std::string& text )
	{
		// The text is a Lua expression evaluated inside the update, so it catches values that are
		// already reset when frame() returns. Each frame adds one entry ended by a semicolon, as
		// in "u;".
		runApp("frameLog = '' function onUpdate(dt) frameLog = frameLog .. " + text + " .. ';' end");
	}
};

} // namespace

// Hooks, construction and destruction ----------------------------------------

TEST_F(GameAppFixture, ConfigureSetsTheStaticsAndTheConfiguration)
{
	App::Configuration config;
	framework::configure(config, m_os);
	ASSERT_EQ(config.autoOrientations.size(), 2);
	EXPECT_EQ(config.autoOrientations[0], gr::Context::ORIENTATION_90);
	EXPECT_EQ(config.autoOrientations[1], gr::Context::ORIENTATION_270);
	EXPECT_FALSE(config.showCursor);
	EXPECT_EQ(config.publisher, "Dunor");
	EXPECT_EQ(config.product, "Pelzor");
	EXPECT_EQ(GameApp::s_datapath, "data");
	EXPECT_EQ(GameApp::s_imagePath, "images");
	EXPECT_EQ(GameApp::s_fontPath, "fonts");
	EXPECT_EQ(GameApp::s_audioPath, "audio");
	EXPECT_EQ(GameApp::s_localizationPath, "localization");
	EXPECT_EQ(GameApp::s_levelPath, "levels");
	EXPECT_EQ(GameApp::s_scriptPath, "scripts");
	EXPECT_EQ(GameApp::s_commonScriptPath, "scripts_common");
	EXPECT_EQ(GameApp::s_shaderPath, "shaders");
	EXPECT_EQ(GameApp::s_deviceModel, "osx");
	// Nothing else of the configuration changes.
	const App::Configuration defaults;
	// Compared with a default-constructed configuration, so the test does not fix what the
	// defaults are.
	EXPECT_EQ(config.fullscreen, defaults.fullscreen);
	EXPECT_EQ(config.captureMouse, defaults.captureMouse);
	EXPECT_EQ(config.renderer.size(), 0);
}

TEST_F(GameAppFixture, ConstructionPublishesTheFoldersReadsTheStarsFirstAndClearsTheStatics)
{
	// Set before the launch because construction takes the orientation over. The expected number
	// counts quarter turns: 90 gives 1, 180 gives 2 and 270 gives 3.
	m_context->m_orientation = gr::Context::ORIENTATION_180;
	launch();
	ASSERT_NE(m_gameApp, nullptr);
	EXPECT_EQ(App::get(), m_gameApp);
	EXPECT_EQ(gCurrentOrientation, 2);

	EXPECT_EQ(evalApp("order"), "values;assets;");
	// updateValues recorded this while it ran, so "true" proves that the star table was there
	// before the first script function was called.
	EXPECT_EQ(evalApp("sawStars"), "true");
	EXPECT_EQ(evalApp("starTable.level1[3]"), "30");
	EXPECT_EQ(evalApp("_G.type(blockTable.damageFactors)"), "table");
	EXPECT_EQ(evalApp("imagePath .. fontPath .. audioPath .. localizationPath .. levelPath"),
		"imagesfontsaudiolocalizationlevels");
	EXPECT_EQ(evalApp("scriptPath .. ' ' .. commonScriptPath .. ' ' .. deviceModel"), "scripts scripts_common osx");
	EXPECT_EQ(evalApp("_G.tostring(isLiteVersion) .. _G.tostring(isHDVersion) .. _G.tostring(isBetaVersion)"),
		"falsefalsefalse");

	// Every key name is in the three key tables, false.
	for (int k = 0; k < App::KEY_COUNT; ++k)
	{
		const std::string name = App::toString(static_cast<App::KeyType>(k));
		// A missing entry would read "nil", so the comparison with "false" also proves that the
		// key was entered.
		EXPECT_EQ(evalApp("keyPressed['" + name + "']"), "false") << name;
		EXPECT_EQ(evalApp("keyReleased['" + name + "']"), "false") << name;
		EXPECT_EQ(evalApp("keyHold['" + name + "']"), "false") << name;
	}

	// All statics but the shader folder are cleared once they were used.
	EXPECT_EQ(GameApp::s_datapath, "");
	EXPECT_EQ(GameApp::s_scriptPath, "");
	EXPECT_EQ(GameApp::s_commonScriptPath, "");
	EXPECT_EQ(GameApp::s_deviceModel, "");
	EXPECT_EQ(GameApp::s_shaderPath, "shaders");
	// The folder still resolves although its static is now empty, so the application must keep its
	// own value.
	EXPECT_EQ(m_gameApp->path("x"), lang::String((m_root + "/bundle/data/x").c_str()));
}

TEST_F(GameAppFixture, TheFiveEffectsLoadOnTheProgrammableBackEnds)
{
	// In load order, since the lists are compared element by element.
	const std::vector<std::string> NAMES = {"2d-sprite-alpha-masked", "2d-sprite", "2d-sprite-alpha",
		"2d-vertexcolor-alpha", "2d-vertexcolor"};
	struct Case
	{
		gr::Context::PlatformType	platform;
		const char*					folder;
		bool						loads;
		/** The masked images' own shader, which the script host loads first. */
		const char*					masking;
	};
	// The GL1 row still gets the GL2 folder, but only the masking shader is created from it.
	const Case CASES[] = {
		{gr::Context::PLATFORM_GL2, "shaders/GL2", true, "2d-sprite-alpha-masked"},
		{gr::Context::PLATFORM_GLES2, "shaders/GLES2", true, "2d-sprite-alpha-masked"},
		{gr::Context::PLATFORM_GL1, "shaders/GL2", false, "sprite-straightalpha"},
	};
	for (const Case& c : CASES)
	{
		reset();
		// Has to be set after reset() and before launch(), because the shaders are created during
		// construction.
		m_context->m_platform = c.platform;
		launch();
		const std::string folder = m_root + "/bundle/data/" + c.folder;
		EXPECT_EQ(std::string(m_context->shaderPath().c_str()), folder);
		std::vector<std::string> created;
		for (const testgr::Call* call : m_context->calls("createShader"))
		{
			created.push_back(call->text);
			EXPECT_EQ(call->args[0], 0.0);
		}
		// With the effects loaded the list has six entries, and 2d-sprite-alpha-masked is both the
		// first and the second: once for masking and once as an effect.
		std::vector<std::string> expected = {folder + "/" + c.masking};
		if (c.loads)
			for (const std::string& name : NAMES)
				expected.push_back(folder + "/" + name);
		EXPECT_EQ(created, expected) << c.folder;
	}
}

TEST_F(GameAppFixture, WithoutBlockTableTheStartUpAssetsFail)
{
	// Only this file is missing: the star limits and the main script still load, so the failure
	// comes from the absent table alone.
	std::filesystem::remove(dataPath("scripts/blocks.lua"));
	bool thrown = false;
	testing::internal::CaptureStdout();
	try
	{
		launch();
	}
	catch (const lua::LuaException&)
	{
		thrown = true;
	}
	// The missing file is told, and the start-up goes on without the table.
	const std::string reason = "Failed to open " + dataPath("scripts/blocks.lua") + " with errno 2";
	// The read error is printed and not thrown; the exception that is caught comes later in the
	// start-up. Error 2 is ENOENT, no such file.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "EXCEPTION: " + reason + "\n");
	EXPECT_TRUE(thrown);
	// A constructor that throws must not leave a half-built application registered.
	EXPECT_EQ(App::get(), nullptr);
}

TEST_F(GameAppFixture, AMainScriptThatDoesNotLoadFailsTheLaunchNamingTheFileAndTheReason)
{
	// The fixture's folder is made anew for each case: the file's name is taken then.
	std::string file;
	struct Case
	{
		const char*	note;
		/** Writes the main script (or removes it). */
		std::function<void()>			write;
		// A function and not a string, because the text contains the path, which is known only
		// after reset().
		std::function<std::string()>	reason;
	};
	const Case CASES[] = {
		{"not encrypted", [&] {writeFile(file, "function updateValues() end");},
			[&] {return file + " does not decrypt with the data key";}},
		{"missing", [&] {std::filesystem::remove(file);}, [&] {return "Failed to open " + file + " with errno 2";}},
		{"broken text", [&] {writeDataFile("scripts_common/gamelogic.lua", "function updateValues(\n  x = = 1\n");},
			[&] {return "Error while compiling Lua: [string \"" + file + "\"]:2: ')' expected near '='";}},
	};
	for (const Case& c : CASES)
	{
		reset();
		file = dataPath("scripts_common/gamelogic.lua");
		c.write();
		// Stays in place if nothing is thrown, so a launch that wrongly succeeds shows up as a
		// message mismatch.
		std::string message = "<none>";
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		try
		{
			launch();
		}
		catch (const lang::Exception& e)
		{
			message = e.getMessage().format().c_str();
		}
		// Nothing else: no script function that the file would have defined is called.
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.note;
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.note;
		EXPECT_EQ(message, "Unable to load the main script " + file + ": " + c.reason()) << c.note;
		EXPECT_EQ(App::get(), nullptr) << c.note;
	}
}

TEST_F(GameAppFixture, DestructionReleasesTheHostBeforeResAndSavesTheSettings)
{
	launch();
	runApp("settings.kept = 'yes'");
	// Deleted by hand and not left to TearDown, so that the saved file can be examined while the
	// test still runs.
	App::deleteApp();
	m_gameApp = nullptr;
	EXPECT_EQ(App::get(), nullptr);
	EXPECT_EQ(GameApp::s_datapath, "");
	// calculatePlaytime ran with res alive and its settings were saved.
	const std::string saved = readSaveFile("settings.lua");
	EXPECT_THAT(saved, testing::HasSubstr("kept"));
	EXPECT_THAT(saved, testing::HasSubstr("locale"));
	// The main script's calculatePlaytime appends this mark to the locale, so finding it in the
	// file shows that the function ran before the settings were written.
	EXPECT_THAT(saved, testing::HasSubstr("!"));
}

TEST_F(GameAppFixture, DestructionReleasesTheDynamicHandlersSheetsWhileTheCacheLives)
{
	// A sheet that the scripts' asset handler loads; the handler lives in the
	// host, and its destructor releases the sheet through the cache, so the
	// application must let the host go before the cache (a use after free
	// otherwise, which AddressSanitizer reports).
	std::filesystem::create_directories(dataPath("images/hd"));
	content::RgbaCanvas image(8, 8, 0xFFFFFFFFu);
	image.savePng(dataPath("images/hd/a.png"));
	content::SheetData sheet;
	sheet.image = "a.png";
	sheet.sprites.push_back({"A", 0, 0, 8, 8, 4, 4});
	{
		// The inner scope closes the stream, so the container is complete on disk before the
		// scripts load it.
		io::FileOutputStream out(dataPath("images/hd/a.dat").c_str());
		sheet.writeContainer(out);
	}
	launch();
	// The start-up may already hold textures, so the load is measured as a difference: one sheet
	// image, one more texture.
	const int before = *m_context->m_liveTextures;
	// The profile function returns 'hd', which picks the list with the one sheet; the handler is
	// then told that menu needs the group 'menu' and loads it.
	runApp("function selectAssetProfile(group) return 'hd' end\n"
		"function loadLoadList(profile) end\n"
		"loadlist = {hd = {menu = {{'a.dat', 0}}}}\n"
		"createDynamicHandler('assets')\n"
		"assets.addreq({menu = {'menu'}})\n"
		"assets.load('menu')\n");
	EXPECT_EQ(*m_context->m_liveTextures, before + 1);
	App::deleteApp();
	m_gameApp = nullptr;
	// Zero and not the earlier count: destruction gives back the start-up's textures as well as
	// the sheet's.
	EXPECT_EQ(*m_context->m_liveTextures, 0);
}

TEST_F(GameAppFixture, SilentProfileSwitchesTheAudioOff)
{
	// Set before the launch, since the setting is checked right after construction without a
	// frame.
	m_os.silentProfile = true;
	launch();
	EXPECT_EQ(evalApp("settings.audioEnabled"), "false");
}

// Input ------------------------------------------------------------------------

TEST_F(GameAppFixture, AKeyPressedAndReleasedBetweenFramesShowsForOneFrame)
{
	launch();
	// One entry per frame in the order pressed, released, held. A press and release between two
	// frames gives "truetruefalse", and the next frame must be all false again.
	logFrames("_G.tostring(keyPressed.A) .. _G.tostring(keyReleased.A) .. _G.tostring(keyHold.A)");
	m_gameApp->keyDown(App::KEY_A);
	m_gameApp->keyUp(App::KEY_A);
	frame();
	frame();
	m_gameApp->keyDown(App::KEY_A);
	// The press event and the held state are separate calls; making both gives pressed and held,
	// without released, in the third entry.
	m_gameApp->setKeyDown(App::KEY_A, true);
	frame();
	EXPECT_EQ(evalApp("frameLog"), "truetruefalse;falsefalsefalse;truefalsetrue;");
}

TEST_F(GameAppFixture, MouseMoveSetsTheCursor)
{
	launch();
	// The negative coordinate checks that positions are passed on without being cut off at the
	// window's edge.
	m_gameApp->mouseMove(12, -3);
	EXPECT_EQ(evalApp("cursor.x .. ' ' .. cursor.y"), "12 -3");
}

TEST_F(GameAppFixture, ActivationReleasesTheKeysAndTellsTheScripts)
{
	launch();
	m_gameApp->setKeyDown(App::KEY_B, true);
	m_gameApp->touchBegan(framework::TouchEvent(1, 2, 3));
	m_gameApp->activate(false);
	// Going inactive drops held keys and touches, so that nothing stays held if its release never
	// arrives.
	EXPECT_FALSE(m_gameApp->isKeyDown(App::KEY_B));
	EXPECT_EQ(m_gameApp->touches().size(), 0);
	m_gameApp->activate(true);
	EXPECT_EQ(evalApp("order"), "values;assets;paused;resumed;");
}

TEST_F(GameAppFixture, ResolutionAndOrientationChanges)
{
	// Notes each orientation it is told, so the test sees how often it was called as well as with
	// what.
	struct Observer : OrientationObserver
	{
		std::vector<int>	seen;
		void orientationChanged( int orientation ) override	{seen.push_back(orientation);}
	} observer;

	launch();
	m_context->m_width = 800;
	m_context->m_height = 600;
	m_gameApp->resolutionChanged();
	EXPECT_EQ(evalApp("order"), "values;assets;resolution 800 600;");

	m_context->m_orientation = gr::Context::ORIENTATION_90;
	m_gameApp->orientationChanged();
	EXPECT_EQ(gCurrentOrientation, 1);
	// Installed only for the second change, so the first runs without this observer and the list
	// must hold just the 3.
	gOrientationObserver = &observer;
	m_context->m_orientation = gr::Context::ORIENTATION_270;
	m_gameApp->orientationChanged();
	// The observer is a local object, so the global pointer is cleared before it goes out of
	// scope.
	gOrientationObserver = nullptr;
	EXPECT_EQ(gCurrentOrientation, 3);
	EXPECT_EQ(observer.seen, std::vector<int>{3});
}

TEST_F(GameAppFixture, VolumeKeysStepTheMasterVolumeWithinZeroToOne)
{
	struct Case
	{
		float						before;
		std::vector<App::KeyType>	keys;
		float						after;
	};
	// A key steps by 0.1 and the result is held within the range: 0.95 + 0.1 would be 1.05 and
	// becomes 1, while 0.05 - 0.1 would be negative and becomes 0.
	const Case CASES[] = {
		{0.95f, {App::KEY_VOLUME_UP}, 1.f},
		{0.5f, {App::KEY_ADD}, 0.5f + 0.1f},
		{0.05f, {App::KEY_SUBTRACT}, 0.f},
		{0.5f, {App::KEY_VOLUME_DOWN}, 0.5f - 0.1f},
		// Up, then down, in the same frame.
		{0.5f, {App::KEY_VOLUME_UP, App::KEY_VOLUME_DOWN}, 0.5f + 0.1f - 0.1f},
		{0.5f, {App::KEY_ADD, App::KEY_SUBTRACT}, 0.5f + 0.1f - 0.1f},
		{0.5f, {}, 0.5f},
	};
	for (const Case& c : CASES)
	{
		reset();
		launch();
		// The output is made first, so that the volume is tested with one in place.
		runApp("_G.res.createAudioOutput(1, 16, 22050) _G.res.setMasterVolume(" + std::to_string(c.before) + ")");
		for (App::KeyType k : c.keys)
			m_gameApp->keyDown(k);
		frame();
		const float volume = GameLuaInspector::resources(*host())->getMasterVolume();
		EXPECT_NEAR(volume, c.after, 1e-6) << c.before << " " << c.keys.size();
		if (!c.keys.empty())
			EXPECT_NEAR(std::stof(evalApp("settings.volume")), c.after, 1e-6);
		else
			EXPECT_EQ(evalApp("settings.volume"), "nil");
	}
}

// The wheel's zoom tween ----------------------------------------------------------

namespace
{

/** The zoom of the tween's cubic ease-out after t of duration. */
float eased( float start, float target, float t, float duration )
{
	// Runs from -1 at the start to 0 at the end. Half way, u is -0.5 and its cube -0.125, so 0.875
	// of the distance is already covered.
	const float u = t / duration - 1.f;
	return start + (target - start) * (u * u * u + 1.f);
}

} // namespace

TEST_F(GameAppFixture, AWheelStepStartsAHalfSecondTween)
{
	struct Case
	{
		float		zoom;
		int			step;
		bool		shift;
		float		target;
	};
	// A step is 0.2 at zoom 1 and 0.1 at zoom 0.5, and Shift reduces it to a twentieth. At the
	// bounds, 0.05 - 0.1 would be negative and stops at 0.01, and 99.9 + 0.2 stops at 100.
	const Case CASES[] = {
		{1.f, 1, false, 1.f + 0.2f},
		{1.f, -1, false, 1.f - 0.2f},
		{0.5f, 1, false, 0.5f + 0.1f},
		{0.5f, -1, false, 0.5f - 0.1f},
		{1.f, 1, true, 1.f + 0.2f * 0.05f},
		{0.5f, -1, true, 0.5f - 0.1f * 0.05f},
		// The bounds.
		{0.05f, -1, false, 0.01f},
		{99.9f, 1, false, 100.f},
	};
	for (const Case& c : CASES)
	{
		reset();
		launch();
		runApp("setWorldScale(" + std::to_string(c.zoom) + ")");
		// Read back and not taken from the table, because the value went through decimal text on
		// its way into Lua.
		const float zoom = m_gameApp->zoom();
		m_gameApp->setKeyDown(App::KEY_SHIFT, c.shift);
		m_gameApp->mouseWheel(c.step);
		EXPECT_EQ(m_gameApp->zoomAtWheel(), zoom);
		frame(0.25f);
		EXPECT_FLOAT_EQ(m_gameApp->zoom(), eased(zoom, c.target, 0.25f, 0.5f)) << c.zoom << " " << c.step;
		frame(0.2f);
		EXPECT_FLOAT_EQ(m_gameApp->zoom(), eased(zoom, c.target, 0.45f, 0.5f));
		// The frames now add up to 0.55 s, past the half second, so the zoom must be exactly the
		// target and not an eased value close to it.
		frame(0.1f);
		EXPECT_EQ(m_gameApp->zoom(), c.target);
		// Ended: no more changes.
		frame(0.1f);
		EXPECT_EQ(m_gameApp->zoom(), c.target);
		EXPECT_EQ(evalApp("cursor.wheel"), std::to_string(c.step));
	}
}

TEST_F(GameAppFixture, AWheelStepDuringATweenAboveZoom06RefinesIt)
{
	launch();
	m_gameApp->mouseWheel(1);
	frame(0.25f);
	// 1 + 0.2 * 0.875 = 1.175, which is above 0.6, so the next step refines the running tween.
	const float zoom = eased(1.f, 1.2f, 0.25f, 0.5f);
	ASSERT_FLOAT_EQ(m_gameApp->zoom(), zoom);
	m_gameApp->mouseWheel(1);
	// Target moved by half a step, from the zoom now, over 1 - 0.25 s.
	const float target = 1.2f + 0.2f * 0.5f;
	frame(0.375f);
	// Half of the new 0.75 s has passed, so 0.875 of the way from 1.175 to 1.3 is done: about
	// 1.284.
	EXPECT_FLOAT_EQ(m_gameApp->zoom(), eased(zoom, target, 0.375f, 0.75f));
	frame(0.4f);
	EXPECT_FLOAT_EQ(m_gameApp->zoom(), target);
}

TEST_F(GameAppFixture, AWheelStepDuringATweenAtOrBelowZoom06StartsANewOne)
{
	launch();
	runApp("setWorldScale(0.5)");
	m_gameApp->mouseWheel(1);
	frame(0.25f);
	const float zoom = eased(0.5f, 0.6f, 0.25f, 0.5f);
	ASSERT_FLOAT_EQ(m_gameApp->zoom(), zoom);
	// Guards the case under test: 0.5 + 0.1 * 0.875 = 0.5875 has to be on the lower side of the
	// 0.6 limit.
	ASSERT_LE(zoom, 0.6f);
	m_gameApp->mouseWheel(1);
	frame(0.25f);
	// The new tween aims at 0.6875, one whole step from the present zoom, and takes the usual half
	// second; a refinement would have added half a step to the old target.
	EXPECT_FLOAT_EQ(m_gameApp->zoom(), eased(zoom, zoom + 0.1f, 0.25f, 0.5f));
}

TEST_F(GameAppFixture, TwoWheelStepsInOneFrameRefineToATweenOfOneSecond)
{
	launch();
	m_gameApp->mouseWheel(1);
	m_gameApp->mouseWheel(1);
	frame(0.5f);
	// The second step finds a tween with no time elapsed, so the duration is 1 - 0 = 1 s and the
	// target 1.2 + 0.1 = 1.3.
	EXPECT_FLOAT_EQ(m_gameApp->zoom(), eased(1.f, 1.3f, 0.5f, 1.f));
	frame(0.5f);
	// A little extra time, so that the end does not depend on two halves adding up to exactly one
	// second inside the tween.
	frame(0.01f);
	EXPECT_FLOAT_EQ(m_gameApp->zoom(), 1.3f);
}

TEST_F(GameAppFixture, ControlOrGestureControlsOnlySetTheCursor)
{
	struct Case
	{
		bool		control;
		const char*	gestures;
		bool		zooms;
	};
	// Only the Lua value true switches the wheel's zoom off; the number 1 does not, although Lua
	// itself would treat it as true.
	const Case CASES[] = {
		{true, "nil", false},
		{false, "true", false},
		{false, "1", true},
		{false, "false", true},
	};
	for (const Case& c : CASES)
	{
		reset();
		launch();
		runApp(std::string("g_usingGestureControls = ") + c.gestures);
		m_gameApp->setKeyDown(App::KEY_CONTROL, c.control);
		logFrames("_G.tostring(cursor.wheelTriggered) .. cursor.wheel");
		m_gameApp->mouseWheel(-1);
		EXPECT_EQ(evalApp("cursor.wheelTriggered"), "true");
		// Longer than the half-second tween, so a step that zooms has clearly moved away from 1.
		frame(0.6f);
		EXPECT_EQ(m_gameApp->zoom() != 1.f, c.zooms) << c.control << " " << c.gestures;
		// True during exactly one GameLua::update.
		frame();
		// The wheel's value remains after the event and only the trigger falls back, so scripts
		// must check the trigger to tell a new step from an old one.
		EXPECT_EQ(evalApp("frameLog"), "true-1;false-1;");
		EXPECT_EQ(evalApp("cursor.wheelTriggered"), "false");
	}
}

TEST_F(GameAppFixture, TheZoomIsClampedOnlyInFramesWithATween)
{
	launch();
	runApp("setWorldScale(150)");
	frame();
	EXPECT_EQ(m_gameApp->zoom(), 150.f);
	m_gameApp->mouseWheel(1);
	frame(0.1f);
	// The eased value itself is clamped: even a tween from 150 down to 100 would still be near
	// 125.6 after 0.1 s.
	EXPECT_EQ(m_gameApp->zoom(), 100.f);
}

// The frame ----------------------------------------------------------------------

TEST_F(GameAppFixture, AFrameClearsRunsTheHostPresentsAndCaptures)
{
	launch();
	logFrames("'u'");
	m_context->clearLog();
	// A made-up count that the frame has to reset.
	m_context->m_statistics.sprites = 5;
	frame();
	std::vector<std::string> names;
	// Only these five names are kept, so other calls between them do not disturb the comparison of
	// the order.
	for (const std::string& n : m_context->names())
		if (n == "beginScene" || n == "clear" || n == "endScene" || n == "present" || n == "capture")
			names.push_back(n);
	EXPECT_EQ(names, (std::vector<std::string>{"beginScene", "clear", "endScene", "present"}));
	const testgr::Call* clear = m_context->calls("clear")[0];
	EXPECT_EQ(clear->args, (std::vector<double>{double(0xFFFFFFFFu), 1, 1, 1}));
	EXPECT_EQ(m_context->m_statistics.sprites, 0);
	EXPECT_EQ(evalApp("frameLog"), "u;");

	// The script only leaves a request; the picture is taken in the next frame, which also clears
	// the request so that the frame after it captures nothing.
	runApp("captureScreen('shot.png')");
	m_context->clearLog();
	frame();
	ASSERT_EQ(m_context->count("capture"), 1);
	EXPECT_EQ(m_context->calls("capture")[0]->text, "shot.png");
	EXPECT_FALSE(host()->captureRequested());
	m_context->clearLog();
	frame();
	EXPECT_EQ(m_context->count("capture"), 0);
}

TEST_F(GameAppFixture, AScriptErrorInTheFrameEndsTheSceneAndLeavesUpdate)
{
	launch();
	runApp("function onUpdate() _G.error('broken') end");
	m_context->clearLog();
	EXPECT_THROW(frame(), lua::LuaException);
	// The error leaves update, but the begun scene is still closed, so begin and end stay paired;
	// the unfinished picture is not presented.
	EXPECT_EQ(m_context->count("endScene"), 1);
	EXPECT_EQ(m_context->count("present"), 0);
}

TEST_F(GameAppFixture, AudioActivationStartsAndStopsTheScriptsOutput)
{
	struct Case
	{
		const char*	enabled;
		bool		started;
	};
	// Only the value false keeps the output stopped. An unset setting and a string such as 'no'
	// both start it.
	const Case CASES[] = {{"nil", true}, {"true", true}, {"false", false}, {"'no'", true}};
	for (const Case& c : CASES)
	{
		reset();
		launch();
		runApp(std::string("_G.res.createAudioOutput(1, 16, 22050) settings.audioEnabled = ") + c.enabled);
		audio::AudioOutput* output = GameLuaInspector::resources(*host())->getAudioOutput();
		ASSERT_NE(output, nullptr);
		// Succeeds in the disabled row too: the application counts as active while the script's
		// output stays stopped.
		EXPECT_TRUE(m_gameApp->activateAudio(true));
		EXPECT_TRUE(m_gameApp->audioActive());
		EXPECT_EQ(output->isStarted(), c.started) << c.enabled;
		EXPECT_TRUE(m_gameApp->activateAudio(false));
		EXPECT_FALSE(m_gameApp->audioActive());
		EXPECT_FALSE(output->isStarted());
	}
}

TEST_F(GameAppFixture, AudioActivationWithoutAnOutputSucceeds)
{
	launch();
	EXPECT_TRUE(m_gameApp->activateAudio(true));
	EXPECT_TRUE(m_gameApp->activateAudio(false));
}

// The gesture machine ----------------------------------------------------------------

namespace
{

// Launches in SetUp with full screen on, which the gestures need, so each test and each reset()
// begins with no fingers down and state 0.
class GameAppGestures : public GameAppFixture
{
protected:
	void SetUp() override
	{
		GameAppFixture::SetUp();
		m_os.fullscreen = true;
		launch();
	}

	void touch( int id, int x, int y )	{m_gameApp->touchBegan(framework::TouchEvent(id, x, y));}
	void move( int id, int x, int y )	{m_gameApp->touchMoved(framework::TouchEvent(id, x, y));}
	// Only the id identifies the finger; the position 0, 0 is a filler that must not count as a
	// last move.
	void lift( int id )					{m_gameApp->touchEnded(framework::TouchEvent(id, 0, 0));}
	// As the tests use the numbers: 0 no gesture, 1 two fingers not yet decided, 2 sweep along x,
	// 3 sweep along y, 4 pinch, 5 ended but waiting for the fingers to lift.
	int state()							{return m_gameApp->multiTouchState();}
	std::string sweep( const char* key )	{return evalApp(std::string("multitouchSweep.") + key);}
};

} // namespace

TEST_F(GameAppGestures, InAWindowThereAreNoGestures)
{
	// Switched after the launch, so the application has to ask for the window state while running
	// and not just once at construction.
	m_os.fullscreen = false;
	touch(1, 100, 100);
	touch(2, 200, 100);
	frame();
	move(1, 110, 100);
	move(2, 210, 100);
	frame();
	frame();
	EXPECT_EQ(state(), 0);
	EXPECT_EQ(evalApp("_G.next(multitouchSweep)"), "nil");
	EXPECT_EQ(evalApp("multitouchZoom.zoomCoolingTime"), "-1");
}

TEST_F(GameAppGestures, APinchZoomsByTheRatioOfTheDistances)
{
	touch(1, 100, 100);
	touch(2, 200, 100);
	frame();
	EXPECT_EQ(state(), 1);
	// Fingers apart: a pinch from the distance at the decision.
	move(1, 90, 100);
	move(2, 210, 100);
	frame();
	EXPECT_EQ(state(), 4);
	EXPECT_EQ(evalApp("multitouchZoom.zoomCoolingTime"), "-1");
	move(1, 80, 100);
	move(2, 220, 100);
	frame();
	// The fingers were 100 apart when they touched, 120 when the pinch was decided and are 140
	// now. The ratio is taken from 120, so the zoom does not jump by the distance spent on
	// deciding.
	EXPECT_FLOAT_EQ(m_gameApp->zoom(), 140.f / 120.f);
	lift(1);
	lift(2);
	frame();
	EXPECT_EQ(state(), 0);
	EXPECT_EQ(evalApp("multitouchZoom.zoomCoolingTime"), "0");
}

TEST_F(GameAppGestures, APinchFromFingersThatMetLeavesTheZoom)
{
	touch(1, 90, 100);
	touch(2, 110, 100);
	frame();
	move(1, 100, 100);
	move(2, 100, 100);
	frame();
	ASSERT_EQ(state(), 4);
	move(1, 80, 100);
	move(2, 120, 100);
	frame();
	// The distance at the decision was 0, which cannot serve as a divisor, so the zoom and the
	// script's zoomLevel are left alone.
	EXPECT_EQ(m_gameApp->zoom(), 1.f);
	EXPECT_EQ(evalApp("zoomLevel"), "nil");
}

TEST_F(GameAppGestures, OneFingerLiftedDuringAPinchWaitsForTheOther)
{
	touch(1, 100, 100);
	touch(2, 200, 100);
	frame();
	// Fingers moving together are a pinch just as fingers moving apart are.
	move(1, 110, 100);
	move(2, 190, 100);
	frame();
	ASSERT_EQ(state(), 4);
	lift(2);
	frame();
	EXPECT_EQ(state(), 5);
	EXPECT_EQ(evalApp("multitouchZoom.zoomCoolingTime"), "0");
	// Another frame with one finger still down must not begin a new gesture; only lifting the last
	// finger returns to 0.
	frame();
	EXPECT_EQ(state(), 5);
	lift(1);
	frame();
	EXPECT_EQ(state(), 0);
}

TEST_F(GameAppGestures, SweepsAlongAnAxisPublishOffsetsAndSpeed)
{
	struct Case
	{
		int			dx;
		int			dy;
		const char*	axis;
		int			state;
	};
	// The second and fourth rows stray by one pixel across the axis, which must not prevent the
	// decision, and both directions of each axis occur.
	const Case CASES[] = {{10, 0, "x", 2}, {-10, 1, "x", 2}, {0, 10, "y", 3}, {1, -10, "y", 3}};
	for (const Case& c : CASES)
	{
		reset();
		touch(1, 100, 100);
		touch(2, 200, 100);
		frame(0.1f);
		move(1, 100 + c.dx, 100 + c.dy);
		move(2, 200 + c.dx, 100 + c.dy);
		frame(0.1f);
		ASSERT_EQ(state(), c.state) << c.axis;
		EXPECT_EQ(sweep("sweepAxis"), c.axis);
		// The deciding frame publishes only the axis; the sweeping flag and the offsets follow
		// with the next move.
		EXPECT_EQ(sweep("isSweeping"), "nil");

		// Moves of 7 and 5 along the axis (and 2 across it).
		const bool x = c.state == 2;
		// The first finger's position, which is also the published current position; the second
		// finger keeps a distance of 100 so that no pinch arises.
		int x0 = 100 + c.dx, y0 = 100 + c.dy;
		x0 += x ? 7 : 2;
		y0 += x ? 2 : 7;
		move(1, x0, y0);
		move(2, x0 + 100, y0);
		frame(0.1f);
		// Offsets are counted from the frame before and not from the first touch: the 10 pixels of
		// the deciding move are not in them.
		EXPECT_EQ(sweep("sweepOffsetX"), x ? "7" : "2");
		EXPECT_EQ(sweep("sweepOffsetY"), x ? "2" : "7");
		EXPECT_EQ(sweep("sweepCurrentX"), std::to_string(x0));
		EXPECT_EQ(sweep("sweepCurrentY"), std::to_string(y0));
		EXPECT_EQ(sweep("isSweeping"), "true");
		x0 += x ? 5 : 0;
		y0 += x ? 0 : 5;
		move(1, x0, y0);
		move(2, x0 + 100, y0);
		frame(0.1f);
		lift(1);
		lift(2);
		frame(0.1f);
		EXPECT_EQ(state(), 0);
		EXPECT_EQ(sweep("isSweeping"), "false");
		// Moves of 7 and 5 over two frames of 0.1 s give 12 / 0.2 = 60 per second. Neither the
		// deciding move nor the frame of the lift counts.
		EXPECT_NEAR(std::stof(sweep("sweepSpeed")), 12.f / (0.1f + 0.1f), 1e-4) << c.axis;
	}
}

TEST_F(GameAppGestures, TheSpeedWindowRestartsEveryHalfSecond)
{
	touch(1, 100, 100);
	touch(2, 200, 100);
	frame(0.3f);
	move(1, 110, 100);
	move(2, 210, 100);
	frame(0.3f);
	ASSERT_EQ(state(), 2);
	move(1, 117, 100);
	move(2, 217, 100);
	frame(0.3f);
	move(1, 122, 100);
	move(2, 222, 100);
	// 0.6 s: the window restarts at 0 with the last offset.
	frame(0.3f);
	move(1, 125, 100);
	move(2, 225, 100);
	frame(0.3f);
	lift(1);
	lift(2);
	frame(0.3f);
	// After the restart the window holds the last offset, 5, and no time; the next frame adds 3
	// and 0.3 s, giving 8 / 0.3, about 26.7. Without a restart it would be 15 / 0.9, about 16.7.
	EXPECT_NEAR(std::stof(sweep("sweepSpeed")), (5.f + 3.f) / 0.3f, 1e-4);
}

TEST_F(GameAppGestures, AnUndecidedMoveStaysDeciding)
{
	// All the moves below belong to one gesture, so the undecided state has to survive each of
	// these frames.
	touch(1, 100, 100);
	touch(2, 200, 100);
	frame();
	// Diagonal, both the same way: neither axis.
	move(1, 110, 110);
	move(2, 210, 110);
	frame();
	EXPECT_EQ(state(), 1);
	// Small moves decide nothing.
	move(1, 103, 100);
	move(2, 203, 100);
	frame();
	EXPECT_EQ(state(), 1);
	// Crossing directions decide nothing either.
	move(1, 110, 100);
	move(2, 200, 110);
	frame();
	EXPECT_EQ(state(), 1);
}

TEST_F(GameAppGestures, AnAimedBirdStopsTheGesture)
{
	touch(1, 100, 100);
	touch(2, 200, 100);
	frame();
	move(1, 110, 100);
	move(2, 210, 100);
	frame();
	ASSERT_EQ(state(), 2);
	// An empty table is enough, since being set is what counts. The sweep ends at once although
	// both fingers are still down, hence state 5 until they lift.
	runApp("selectedBird = {}");
	frame();
	EXPECT_EQ(state(), 5);
	EXPECT_EQ(sweep("isSweeping"), "false");
	lift(1);
	lift(2);
	frame();
	EXPECT_EQ(state(), 0);
	// No new gesture while a bird is aimed.
	touch(1, 100, 100);
	touch(2, 200, 100);
	frame();
	EXPECT_EQ(state(), 0);
}

TEST_F(GameAppGestures, ThreeFingersEmptyTheTouchListEveryFrame)
{
	touch(1, 100, 100);
	touch(2, 200, 100);
	touch(3, 300, 100);
	frame();
	// With more than two fingers the list is emptied in the frame, so no pair is left to start a
	// gesture and the script sees a count of 0.
	EXPECT_EQ(m_gameApp->touches().size(), 0);
	EXPECT_EQ(state(), 0);
	EXPECT_EQ(evalApp("touchcount"), "0");
}

// Functions that nothing in the program calls -------------------------------------------

TEST(GameAppFunctions, Tweens)
{
	// The arguments are time, start value, change and duration. The third is a distance and not
	// the end value: 2 with a change of 4 ends at 6.
	EXPECT_FLOAT_EQ(tweenEaseCubicOut(0.f, 2.f, 4.f, 1.f), 2.f);
	EXPECT_FLOAT_EQ(tweenEaseCubicOut(0.5f, 2.f, 4.f, 1.f), 2.f + 4.f * 0.875f);
	EXPECT_FLOAT_EQ(tweenEaseCubicOut(1.f, 2.f, 4.f, 1.f), 6.f);
	EXPECT_FLOAT_EQ(tweenEaseCubicInOut(0.f, 2.f, 4.f, 1.f), 2.f);
	EXPECT_FLOAT_EQ(tweenEaseCubicInOut(0.25f, 2.f, 4.f, 1.f), 2.f + 2.f * 0.125f);
	EXPECT_FLOAT_EQ(tweenEaseCubicInOut(0.5f, 2.f, 4.f, 1.f), 4.f);
	// The second half uses 0.75 * 2 - 2 = -0.5, whose cube is -0.125, so the result is 2 + 2 *
	// 1.875 = 5.75, mirroring the 2.25 at a quarter.
	EXPECT_FLOAT_EQ(tweenEaseCubicInOut(0.75f, 2.f, 4.f, 1.f), 2.f + 2.f * (-0.125f + 2.f));
	EXPECT_FLOAT_EQ(tweenEaseCubicInOut(1.f, 2.f, 4.f, 1.f), 6.f);
}

TEST(GameAppFunctions, SpaceConversionMapsOneFrameOntoAnother)
{
	// The frame of (a, b) onto the frame of (c, d): a goes to c, b to d.
	const math::float3 a(1.f, 2.f, 0.f), b(2.f, 2.f, 0.f), c(5.f, 5.f, 0.f), d(5.f, 7.f, 0.f);
	// The first pair lies along x with length 1 and the second along y with length 2, so the
	// matrix has to move, turn and stretch to satisfy both points.
	const math::float3x4 m = spaceConversionMatrix(a, b, c, d);
	const math::float3 ta = m.transform(a);
	const math::float3 tb = m.transform(b);
	EXPECT_NEAR(ta.x, c.x, 1e-5);
	EXPECT_NEAR(ta.y, c.y, 1e-5);
	EXPECT_NEAR(tb.x, d.x, 1e-5);
	EXPECT_NEAR(tb.y, d.y, 1e-5);
	// The same frames: the identity.
	const math::float3x4 id = spaceConversionMatrix(a, b, a, b);
	// Row and column never match in the fourth column, so the loop also requires a translation of
	// zero.
	for (int r = 0; r < 3; ++r)
		for (int col = 0; col < 4; ++col)
			EXPECT_NEAR(id(r, col), r == col ? 1.f : 0.f, 1e-5);
}
