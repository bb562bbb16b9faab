/*
 * Drives one script host per test through its life: construction, compiling the main script,
 * activation and pausing, asset creation, and destruction with its final save. The fixture
 * supplies folders, keys and the host; scripts and saves are planted as files, extra Lua is run in
 * the host's game table, and results are read back with eval, the inspector or the files left
 * behind. Order matters: saves have to exist before makeHost, which reads them, and the main
 * script before compile. Script errors at shutdown are expected on stdout, failures to read or
 * write saves on stderr.
 */
#include "support/gamehost/GameHostFixture.h"

#include <audio/AudioMixer.h>
#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <lang/Exception.h>
#include <lua/LuaException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using gamehosttest::GameHostFixture;

namespace
{

class GameLuaTest : public GameHostFixture
{
protected:
	/**
	 * Compiles scripts_common/gamelogic.lua: "" when it loaded, else the
	 * message of the exception. Fails when it printed anything.
	 */
	std::string compile()
	{
		// Stays empty unless the catch fills it, so callers compare with "" for success.
		std::string failure;
		// The capture is opened outside the try block, so a refused script still reaches the line
		// that closes it. GoogleTest allows one stdout capture at a time, and one left open would
		// abort the next.
		testing::internal::CaptureStdout();
		try
		{
			m_host->compile(dataPath("scripts_common/gamelogic.lua").c_str());
		}
		catch (const lang::Exception& e)
		{
			failure = e.getMessage().format().c_str();
		}
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		return failure;
	}

	/** The start of compile's failure: the main script's file. */
	std::string unableToLoad() const
	{
		return "Unable to load the main script " + dataPath("scripts_common/gamelogic.lua") + ": ";
	}

	/** Destroys the host and returns what it printed. */
	std::string destroy()
	{
		// Capturing has to begin before the host goes, because its destructor runs
		// calculatePlaytime and prints what that script throws.
		testing::internal::CaptureStdout();
		destroyHost();
		return testing::internal::GetCapturedStdout();
	}

	/** The fields the host publishes, as one text. */
	std::string publishedFields()
	{
		// Chunks see the game table's keys as their globals, so Lua's own functions are reached
		// through _G. The last terms check that next finds no entry in objects and nuked, that
		// this and _G refer to themselves, and that slot 0 of the game table holds a userdata.
		return eval("uniqueDeviceId") + " " + eval("screenWidth") + "x" + eval("screenHeight") + " " +
			eval("_G.type(keyPressed)") + eval("_G.type(keyReleased)") + eval("_G.type(keyHold)") +
			eval("_G.type(cursor)") + eval("_G.type(multitouchSweep)") + eval("_G.type(clippedText)") +
			eval("_G.type(objects)") + eval("_G.type(nuked)") + eval("_G.type(highscores)") +
			eval("_G.type(settings)") + " " + eval("multitouchZoom.zoomCoolingTime") + " " + eval("PZIDEnabled") +
			" " + eval("_G.next(objects)") + eval("_G.next(nuked)") + " " + eval("this == _G.rawget(this, 'this')") +
			eval("_G == _G._G") + eval("_G.type(this[0])");
	}
};

// Must follow the order of publishedFields: device id, screen size, ten type names run together
// (keyPressed to settings), the zoom cooling time, PZIDEnabled, two nils for the empty tables,
// then the two self references and the userdata. A field added there needs its text here.
const char* const PUBLISHED =
	"102030405060708090a0b0c0d0e0f0ff 640x480 tabletabletabletabletabletabletabletabletabletable -1 false "
	"nilnil truetrueuserdata";

} // namespace

TEST_F(GameLuaTest, FieldsExistBeforeCompile)
{
	makeHost();
	EXPECT_EQ(publishedFields(), PUBLISHED);
	EXPECT_EQ(m_host->getBGColor(), 0xFFFFFFFFu);
	EXPECT_FALSE(GameLuaInspector::compiled(*m_host));
}

TEST_F(GameLuaTest, FieldsExistWhenTheMainScriptIsMissing)
{
	makeHost();
	// No script was written, so the open fails with errno 2, no such file. The fields are checked
	// again afterwards to show that a failed compile takes none of them away.
	EXPECT_EQ(compile(), unableToLoad() + "Failed to open " + dataPath("scripts_common/gamelogic.lua") +
		" with errno 2");
	EXPECT_EQ(publishedFields(), PUBLISHED);
	EXPECT_FALSE(GameLuaInspector::compiled(*m_host));
}

TEST_F(GameLuaTest, FieldsExistWhenTheMainScriptDoesNotDecrypt)
{
	// writeFile stores the text as it is, while writeDataFile encrypts it. This valid Lua is
	// therefore refused before it is ever parsed.
	writeFile(dataPath("scripts_common/gamelogic.lua"), "function updateValues() end\n");
	makeHost();
	EXPECT_EQ(compile(), unableToLoad() + dataPath("scripts_common/gamelogic.lua") +
		" does not decrypt with the data key");
	EXPECT_EQ(publishedFields(), PUBLISHED);
	EXPECT_FALSE(GameLuaInspector::compiled(*m_host));
}

TEST_F(GameLuaTest, EncryptedMainScriptRunsInTheGameTableAndCallsUpdateValuesOnce)
{
	// The counter starts at 0 when the script's body runs and is raised by updateValues, so 1
	// proves a single call made by compile itself. seenWidth is copied while the body runs, so 640
	// proves that the fields were published before the script.
	writeDataFile("scripts_common/gamelogic.lua",
		"updates = 0\n"
		"seenWidth = screenWidth\n"
		"function updateValues() updates = updates + 1 end\n");
	makeHost();
	EXPECT_EQ(compile(), "");
	EXPECT_TRUE(GameLuaInspector::compiled(*m_host));
	EXPECT_EQ(eval("updates"), "1");
	EXPECT_EQ(eval("seenWidth"), "640");
	// The script's globals are the game table's keys, not Lua globals.
	EXPECT_EQ(eval("_G.updates"), "nil");
}

TEST_F(GameLuaTest, ScriptErrorLeavesTheHostNotCompiled)
{
	// The body runs without error and defines gameResumed; the error comes from the updateValues
	// call that follows. The host must still count as not compiled, so activate(true) leaves
	// resumed unset although the function exists.
	writeDataFile("scripts_common/gamelogic.lua",
		"function gameResumed() resumed = true end\n"
		"function updateValues() _G.error('no values') end\n");
	makeHost();
	const std::string failure = compile();
	// rfind with position 0 can match at the very start alone, which makes this a test for a
	// prefix. The rest of the message is left open, apart from the script's own words checked
	// next.
	EXPECT_EQ(failure.rfind(unableToLoad(), 0), 0u) << failure;
	EXPECT_NE(failure.find("no values"), std::string::npos) << failure;
	EXPECT_FALSE(GameLuaInspector::compiled(*m_host));
	m_host->activate(true);
	EXPECT_EQ(eval("resumed"), "nil");
}

TEST_F(GameLuaTest, BrokenTextNamesTheFileAndTheLuaError)
{
	// The parameter list is never closed: Lua takes x on the second line as a parameter and then
	// wants ')' where it meets '=', hence the 2 in the expected message.
	writeDataFile("scripts_common/gamelogic.lua", "function updateValues(\n  x = = 1\n");
	makeHost();
	EXPECT_EQ(compile(), unableToLoad() + "Error while compiling Lua: [string \"" +
		dataPath("scripts_common/gamelogic.lua") + "\"]:2: ')' expected near '='");
	EXPECT_FALSE(GameLuaInspector::compiled(*m_host));
}

TEST_F(GameLuaTest, AfterAFailedCompileTheDestructorCallsNoScriptButSaves)
{
	writeFile(dataPath("scripts_common/gamelogic.lua"), "plain");
	makeHost();
	run("function calculatePlaytime() played = true end\nsettings.kept = 1\n");
	EXPECT_NE(compile(), "");
	// A table handle of its own, taken while the host lives, so that the game table can still be
	// read once destroy has removed the host.
	lua::LuaTable game = *m_host;
	EXPECT_EQ(destroy(), "");
	EXPECT_FALSE(game.isBoolean("played"));
	EXPECT_NE(readSaveFile("settings.lua").find("kept = 1"), std::string::npos);
}

TEST_F(GameLuaTest, ActivateCallsTheScriptsOnlyOnceCompiled)
{
	writeDataFile("scripts_common/gamelogic.lua",
		"calls = ''\n"
		"function updateValues() end\n"
		"function gameResumed() calls = calls .. 'R' end\n"
		"function gamePaused() calls = calls .. 'P' end\n");
	makeHost();
	// These lowercase versions exist before compile, so the empty result shows that activate holds
	// back even when there is something to call. The main script then replaces them and resets
	// calls, and true, false, true gives R, P, R.
	run("calls = ''\n"
		"function gameResumed() calls = calls .. 'r' end\n"
		"function gamePaused() calls = calls .. 'p' end\n");
	m_host->activate(true);
	m_host->activate(false);
	EXPECT_EQ(eval("calls"), "");

	EXPECT_EQ(compile(), "");
	m_host->activate(true);
	m_host->activate(false);
	m_host->activate(true);
	EXPECT_EQ(eval("calls"), "RPR");
}

TEST_F(GameLuaTest, ScriptErrorInActivatePropagates)
{
	writeDataFile("scripts_common/gamelogic.lua", "function updateValues() end\n");
	makeHost();
	// Compiling has to succeed here, since activate calls no script before that. The script
	// defines no gameResumed, so the call itself fails and the exception reaches the caller.
	compile();
	EXPECT_THROW(m_host->activate(true), lua::LuaException);
}

TEST_F(GameLuaTest, WithoutSettingsFileTheDestructorWritesOne)
{
	makeHost();
	EXPECT_EQ(eval("_G.next(settings)"), "nil");
	run("function calculatePlaytime() settings.playtime = 12 end\n"
		"settings.volume = 0.5\n");
	// Changing settings in a script writes nothing by itself; the file appears at destruction.
	// That playtime is in it shows that calculatePlaytime ran before the save.
	EXPECT_EQ(readFile(savePath("settings.lua")), "<missing>");
	destroy();
	const std::string saved = readSaveFile("settings.lua");
	EXPECT_NE(saved.find("volume = 0.5"), std::string::npos) << saved;
	EXPECT_NE(saved.find("playtime = 12"), std::string::npos) << saved;
	EXPECT_TRUE(temporaryFiles(savePath("")).empty());
}

TEST_F(GameLuaTest, SettingsAndHighscoresAreReadAtConstruction)
{
	writeSaveFile("settings.lua", "volume = 0.25\naudioEnabled = false\n", getVariableKey());
	writeSaveFile("highscores.lua", "level1 = 3000\n", getVariableKey());
	makeHost();
	EXPECT_EQ(eval("settings.volume"), "0.25");
	EXPECT_EQ(eval("settings.audioEnabled"), "false");
	EXPECT_EQ(eval("highscores.level1"), "3000");
}

TEST_F(GameLuaTest, FailingCalculatePlaytimeStillSaves)
{
	makeHost();
	// The field is set before the error is raised, so finding it in the file shows that the save
	// keeps what the script did up to its failure.
	run("function calculatePlaytime() settings.played = true; _G.error('playtime failed') end\n");
	const std::string printed = destroy();
	EXPECT_EQ(printed.rfind("EXCEPTION: playtime failed", 0), 0u) << printed;
	EXPECT_NE(readSaveFile("settings.lua").find("played = true"), std::string::npos);
}

TEST_F(GameLuaTest, AScriptErrorsLineShowsItsControlBytesEscapedOnOneLine)
{
	makeHost();
	// Two layers of escapes: C++ turns \\27 into \27, which Lua reads as decimal byte 27, or 0x1B.
	// Likewise 226, 128, 174 are the bytes E2 80 AE, the UTF-8 form of U+202E, and the four
	// backslashes end as one. Level 0 asks error to add no position before the text.
	run("function calculatePlaytime() _G.error('\\27[31mred\\7\\r\\255\\226\\128\\174\\nFORGED: line in C:\\\\games', 0) end\n");
	const std::string printed = destroy();
	// The text and the call stack after it stay on the one line: what would
	// command the terminal escaped, a backslash as the script wrote it.
	EXPECT_EQ(printed.rfind("EXCEPTION: \\x1B[31mred\\x07\\r\\xFF\\u{202E}\\nFORGED: line in C:\\games\\nCall stack:", 0), 0u)
		<< printed;
	// The first newline is also the last character, so the raw newline in the script's message
	// cannot begin a line of its own in the output.
	EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
	for (const char* raw : {"\x1b", "\x07", "\r", "\xff", "\xe2\x80\xae"})
		EXPECT_EQ(printed.find(raw), std::string::npos) << printed;
}

TEST_F(GameLuaTest, MissingCalculatePlaytimeStillSaves)
{
	makeHost();
	// Calling a nil value is a Lua error like any other, so it is printed and the save goes on.
	run("calculatePlaytime = nil\nsettings.kept = 1\n");
	const std::string printed = destroy();
	EXPECT_EQ(printed.rfind("EXCEPTION: ", 0), 0u) << printed;
	EXPECT_NE(readSaveFile("settings.lua").find("kept = 1"), std::string::npos);
}

TEST_F(GameLuaTest, UnwritableSaveFolderDoesNotThrowOutOfTheDestructor)
{
	// A save folder below a plain file cannot be written, whoever runs the test.
	writeFile(m_root + "/plainfile", "x");
	setSaveRoot(m_root + "/plainfile/save");
	makeHost();
	run("function calculatePlaytime() end\nsettings.kept = 1\n");
	// Failed saves are told on stderr and script errors on stdout. The two captures are
	// independent, so this one may stay open while destroy uses its own.
	testing::internal::CaptureStderr();
	const std::string printed = destroy();
	EXPECT_EQ(printed, "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not save in " + m_root + "/plainfile/save: that folder "
		"could not be made (Not a directory)\n");
	EXPECT_TRUE(!m_host);
}

TEST_F(GameLuaTest, AFailureToldDuringPlayIsNotToldAgainAtShutdown)
{
	writeFile(m_root + "/plainfile", "x");
	setSaveRoot(m_root + "/plainfile/save");
	makeHost();
	run("function calculatePlaytime() end\n");
	// Two separate captures: the first takes the message of the save made during play, the second
	// sees just what the shutdown adds, which must be nothing although its save fails for the same
	// reason.
	testing::internal::CaptureStderr();
	run("saveLuaFile('settings.lua', 'settings', true)");
	const std::string told = testing::internal::GetCapturedStderr();
	EXPECT_NE(told, "");
	testing::internal::CaptureStderr();
	destroy();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(GameLuaTest, AnUnreadableSettingsFileIsKeptAndTheGameStartsWithDefaults)
{
	// Settings of another key's file, and high scores with a value the scripts cannot use.
	const std::string settings = gamehosttest::encrypted("birdsLaunched = 12\n", getStaticKey());
	const std::string highscores = gamehosttest::encrypted("level1 = 'lots'\n", getVariableKey());
	writeFile(savePath("settings.lua"), settings);
	writeFile(savePath("highscores.lua"), highscores);
	// The constructor reads both files, so the capture has to surround makeHost.
	testing::internal::CaptureStderr();
	makeHost();
	const std::string told = testing::internal::GetCapturedStderr();
	EXPECT_EQ(eval("_G.next(settings)"), "nil");
	EXPECT_EQ(eval("_G.next(highscores)"), "nil");
	run("function calculatePlaytime() end\n");
	destroy();

	// The shutdown's save wrote new settings; the old files are kept beside them.
	EXPECT_NE(readSaveFile("settings.lua"), "<no decrypt>");
	std::vector<std::string> kept;
	for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(savePath("")))
	{
		const std::string name = e.path().filename().string();
		if (name.find(".unreadable-") != std::string::npos)
			kept.push_back(name);
	}
	// A directory is listed in no fixed order. Sorting puts highscores before settings, which the
	// indexes below rely on.
	std::sort(kept.begin(), kept.end());
	// An assertion that ends the test, because kept[0] and kept[1] are read next.
	ASSERT_EQ(kept.size(), 2u);
	EXPECT_EQ(kept[0].rfind("highscores.lua.unreadable-", 0), 0u);
	EXPECT_EQ(kept[1].rfind("settings.lua.unreadable-", 0), 0u);
	EXPECT_EQ(readFile(savePath(kept[0])), highscores);
	EXPECT_EQ(readFile(savePath(kept[1])), settings);
	// The names found in the folder are used here because the ending after ".unreadable-" is not
	// known beforehand. The text also fixes the order of the messages: high scores first, then
	// settings.
	EXPECT_EQ(told, "Could not read " + savePath("highscores.lua") + " (level1 is a string, not a number): it is kept as " +
		savePath(kept[0]) + ", and the game starts without it\n"
		"Could not read " + savePath("settings.lua") + " (it does not decrypt): it is kept as " + savePath(kept[1]) +
		", and the game starts without it\n");
}

TEST_F(GameLuaTest, NotifyCallsTheEventManager)
{
	makeHost();
	run("function notifyEventManager(name, t) got = name .. ':' .. t.value end\n");
	lua::LuaTable table(m_state);
	// The script joins the name and this field, so levelWon:7 shows that both arguments arrived.
	table.setNumber("value", 7.f);
	m_host->notify("levelWon", table);
	EXPECT_EQ(eval("got"), "levelWon:7");
}

TEST_F(GameLuaTest, RequestExitAsksTheApplicationToQuit)
{
	makeHost();
	EXPECT_FALSE(m_app->quitRequested());
	run("requestExit()");
	EXPECT_TRUE(m_app->quitRequested());
	EXPECT_EQ(m_app->exitCode(), 0);
}

TEST_F(GameLuaTest, CreateAssetsLoadsBlocksAndCallsTheScripts)
{
	writeDataFile("scripts/blocks.lua", "wood = { strength = 10 }\n");
	makeHost();
	// No main script runs in this test, so the folder that createAssets takes blocks.lua from is
	// set by hand.
	m_host->setString("scriptPath", "scripts");
	// Reads blockTable from inside the script's function: a result of 10 is possible only if the
	// blocks were loaded before the function was called.
	run("function createStartUpAssets() startWood = blockTable.wood.strength end\n");
	m_host->createAssets();
	EXPECT_EQ(eval("startWood"), "10");
	EXPECT_EQ(GameLuaInspector::blockTable(*m_host).getTable("wood").getNumber("strength"), 10.f);
}

TEST_F(GameLuaTest, CreateAssetsWithoutBlockTableFails)
{
	makeHost();
	m_host->setString("scriptPath", "scripts");
	run("function createStartUpAssets() end\n");
	// Keeps whatever the failing load prints out of the test's output; the text is dropped
	// unchecked below. There is no scripts/blocks.lua, so createAssets throws even though
	// createStartUpAssets exists.
	testing::internal::CaptureStdout();
	EXPECT_THROW(m_host->createAssets(), lua::LuaException);
	testing::internal::GetCapturedStdout();
}

TEST_F(GameLuaTest, ConstructionState)
{
	makeHost();
	const lang::Array<lang::String>& trail = GameLuaInspector::trailSprites(*m_host, 0);
	ASSERT_EQ(trail.size(), 4);
	EXPECT_TRUE(trail[0] == "TRAIL_WHITE_1");
	EXPECT_TRUE(trail[1] == "TRAIL_WHITE_2");
	EXPECT_TRUE(trail[2] == "TRAIL_WHITE_3");
	EXPECT_TRUE(trail[3] == "BIRD_SPECIAL");
	EXPECT_EQ(GameLuaInspector::trailSprites(*m_host, 1).size(), 0);

	b2World* world = GameLuaInspector::world(*m_host);
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(world->GetGravity().x, 0.f);
	EXPECT_EQ(world->GetGravity().y, 20.0f);
	EXPECT_TRUE(world->GetAllowSleeping());
	EXPECT_EQ(world->GetBodyCount(), 0);

	EXPECT_EQ(gamehosttest::text(GameLuaInspector::persistentKey(*m_host)), gamehosttest::text(getVariableKey()));
	EXPECT_EQ(gamehosttest::text(GameLuaInspector::legacyKey(*m_host)), gamehosttest::text(gamehosttest::legacyKey()));
}

TEST_F(GameLuaTest, WebViewLibraryKnowsTheApplicationButIsNotInstalledWithoutWebViews)
{
	// A static pointer outlives each host, so a value from an earlier test could make the check
	// below pass. Clearing it first proves that this host set it.
	lua::WebViewLuaInterface::s_app = nullptr;
	makeHost();
	EXPECT_EQ(lua::WebViewLuaInterface::s_app, m_app.get());
	EXPECT_EQ(lua::WebViewLuaInterface::s_instance, nullptr);
	EXPECT_EQ(eval("_G.WebView"), "nil");
}

TEST_F(GameLuaTest, PlayTimerPauses)
{
	makeHost();
	EXPECT_GT(GameLuaInspector::playStartMs(*m_host), 0);
	EXPECT_EQ(GameLuaInspector::pauseStartMs(*m_host), 0);

	// Ending a pause that is not running changes nothing.
	m_host->stopTimerPause();
	EXPECT_EQ(GameLuaInspector::pausedMs(*m_host), 0);
	EXPECT_EQ(GameLuaInspector::pauseStartMs(*m_host), 0);

	// A second start keeps the first.
	m_host->startTimerPause();
	const int64_t pauseStart = GameLuaInspector::pauseStartMs(*m_host);
	EXPECT_GT(pauseStart, 0);
	// Lets the millisecond clock move on, so that a second start which overwrote the first would
	// give a different value.
	std::this_thread::sleep_for(std::chrono::milliseconds(5));
	m_host->startTimerPause();
	EXPECT_EQ(GameLuaInspector::pauseStartMs(*m_host), pauseStart);

	m_host->stopTimerPause();
	EXPECT_EQ(GameLuaInspector::pauseStartMs(*m_host), 0);
	// The pause lasted at least the 5 ms of sleep; the bound is kept loose because the exact
	// length depends on the scheduler.
	EXPECT_GE(GameLuaInspector::pausedMs(*m_host), 1);

	// The native restarts the timer.
	run("resetTimer()");
	EXPECT_EQ(GameLuaInspector::pausedMs(*m_host), 0);
	EXPECT_GE(m_host->playTimeMs(), 0);
}

TEST_F(GameLuaTest, CreateAssetsLimitsTheVoicesOfTheScriptsAudioOutput)
{
	// An empty block is enough: createAssets needs the file to exist, as it throws without it.
	writeDataFile("scripts/blocks.lua", "wood = {}\n");
	makeHost();
	m_host->setString("scriptPath", "scripts");
	// The output comes into being inside this function, so the limits checked below can only have
	// been set after the script returned or while it created the output.
	run("function createStartUpAssets() _G.res.createAudioOutput(2, 16, 44100) end\n");
	m_host->createAssets();
	audio::AudioOutput* output = m_res->getResources()->getAudioOutput();
	ASSERT_NE(output, nullptr);
	// Indexed by track. The loop reads entries 1 to 5; the zeros at 0, 6 and 7 are fillers and are
	// not the limits expected there.
	const int EXPECTED[8] = {0, 4, 6, 3, 3, 3, 0, 0};
	const audio::AudioMixer& mixer = output->impl()->mixer();
	for (int track = 1; track <= 5; ++track)
		EXPECT_EQ(mixer.getClipCountLimit(track), EXPECTED[track]) << track;
	// Tracks 0, 6 and 7 keep the mixer's own limit.
	lang::Ptr<audio::AudioMixer> fresh = new audio::AudioMixer;
	// Compared with a newly made mixer instead of fixed numbers, so a change of the mixer's
	// defaults does not break this test.
	for (int track : {0, 6, 7})
		EXPECT_EQ(mixer.getClipCountLimit(track), fresh->getClipCountLimit(track)) << track;
}

TEST_F(GameLuaTest, CreateAssetsWithoutAudioOutputSkipsTheVoiceLimits)
{
	writeDataFile("scripts/blocks.lua", "wood = {}\n");
	makeHost();
	m_host->setString("scriptPath", "scripts");
	// Creates no audio output, so createAssets has no mixer to limit and must finish without
	// throwing.
	run("function createStartUpAssets() created = true end\n");
	m_host->createAssets();
	EXPECT_EQ(eval("created"), "true");
	EXPECT_EQ(m_res->getResources()->getAudioOutput(), nullptr);
}
