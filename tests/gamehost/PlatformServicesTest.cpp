// The platform-service natives of the game table on the fake application and
// OS interface: local time, debug output, notifications, video, launcher,
// device and window natives, files, and the natives of missing services.
#include "support/gamehost/GameHostFixture.h"

#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <content/TextData.h>
#include <io/FileOutputStream.h>
#include <lang/System.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

using gamehosttest::DebugLog;
using gamehosttest::HostLogCapture;
using gamehosttest::GameHostFixture;

namespace
{

/** The host with the process's time zone set for the test (UTC unless a case changes it). */
class PlatformServices : public GameHostFixture
{
protected:
	// Meaningful only while m_hadTZ is true. The flag keeps an unset variable apart from one set
	// to an empty text.
	std::string	m_oldTZ;
	bool		m_hadTZ = false;

	void SetUp() override
	{
		GameHostFixture::SetUp();
		const char* tz = std::getenv("TZ");
		m_hadTZ = tz != nullptr;
		// The value is copied because setZone() below changes the variable, after which the
		// pointer from getenv() may no longer hold the old text.
		if (tz)
			m_oldTZ = tz;
		setZone("UTC");
		makeHost();
	}

	void TearDown() override
	{
		// The host goes down first, while the test's zone still applies; the process's own zone is
		// put back afterwards for the tests that follow.
		GameHostFixture::TearDown();
		if (m_hadTZ)
			setenv("TZ", m_oldTZ.c_str(), 1);
		else
			unsetenv("TZ");
		// The C library keeps its own copy of the zone, so changing the variable is not enough
		// without tzset().
		tzset();
	}

	static void setZone( const char* zone )
	{
		setenv("TZ", zone, 1);
		tzset();
	}

	/** "days hours minutes seconds" of getTimeDifference(a, b). */
	std::string difference( const std::string& a, const std::string& b )
	{
		// The result table is local to the chunk. Its fields are joined into the global __d, which
		// the C++ side can read after the chunk has ended.
		run("local d = getTimeDifference(" + a + ", " + b + ")\n"
			"__d = d.days .. ' ' .. d.hours .. ' ' .. d.minutes .. ' ' .. d.seconds");
		const lang::String d = m_host->getString("__d");
		return d.c_str();
	}

	/** getTimeDifferenceInSeconds(a, b) as a number. */
	double seconds( const std::string& a, const std::string& b )
	{
		run("__s = getTimeDifferenceInSeconds(" + a + ", " + b + ")");
		return m_host->getNumber("__s");
	}

	/** The error text of calling the native with the argument list, "" when it succeeds. */
	std::string callError( const std::string& native, const std::string& args )
	{
		// The native's name is pasted in as Lua source and passed to pcall as a value, so an error
		// comes back as text instead of leaving run() as an exception. With no arguments the comma
		// is left out too, as "pcall(f, )" would not parse.
		run("local ok, e = _G.pcall(" + native + (args.empty() ? "" : ", " + args) + ")\n"
			"__e = ok and '' or _G.tostring(e)");
		return m_host->getString("__e").c_str();
	}
};

// These two lie 1 day, 1 hour, 1 minute and 1 second apart: 86400 + 3600 + 60 + 1 = 90061 seconds.
// The first leaves out its time of day, which counts as midnight.
const char* const JAN1 = "{year = 2012, month = 1, day = 1}";
const char* const JAN2 = "{year = 2012, month = 1, day = 2, hour = 1, minutes = 1, seconds = 1}";

} // namespace

// --- local time ---------------------------------------------------------------

TEST_F(PlatformServices, TimeDifferenceIsAbsoluteAndSecondsAreSigned)
{
	EXPECT_EQ(difference(JAN1, JAN2), "1 1 1 1");
	EXPECT_EQ(difference(JAN2, JAN1), "1 1 1 1");
	// The result is the first time minus the second, so an earlier first argument gives a negative
	// number, while getTimeDifference drops the sign.
	EXPECT_EQ(seconds(JAN1, JAN2), -90061.0);
	EXPECT_EQ(seconds(JAN2, JAN1), 90061.0);
}

TEST_F(PlatformServices, TimeTableFields)
{
	struct Case
	{
		const char*	a;
		const char*	b;
		const char*	difference;
	} cases[] =
	{
		// no hour, minutes and seconds: midnight
		{"{year = 2012, month = 1, day = 1}", "{year = 2012, month = 1, day = 1, hour = 0, minutes = 0, seconds = 0}", "0 0 0 0"},
		// no day: day 0, the last day of the previous month (2012 is a leap year)
		{"{year = 2012, month = 3}", "{year = 2012, month = 2, day = 29}", "0 0 0 0"},
		// fractions are truncated
		{"{year = 2012.9, month = 1.9, day = 1.9, hour = 2.9}", "{year = 2012, month = 1, day = 1}", "0 2 0 0"},
		// hour, minutes and seconds only as numbers; a numeric string counts as one
		{"{year = 2012, month = 1, day = 1, hour = 'x', minutes = {}, seconds = '5'}", JAN1, "0 0 0 5"},
		// fields normalise like mktime's
		{"{year = 2012, month = 13, day = 1}", "{year = 2013, month = 1, day = 1}", "0 0 0 0"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(difference(c.a, c.b), c.difference) << c.a << " - " << c.b;
}

TEST_F(PlatformServices, TimeDifferencesBeyondAThirtyTwoBitInt)
{
	// 112 years are 3,534,364,800 seconds, more than an int holds.
	EXPECT_EQ(difference("{year = 1900, month = 1, day = 1}", "{year = 2012, month = 1, day = 1}"), "40907 0 0 0");
	// The number passes through a float, whose steps are 256 at this size. 3534364800 lies halfway
	// between two of them and becomes 3534364672, so the expected value is rounded the same way.
	EXPECT_EQ(seconds("{year = 1900, month = 1, day = 1}", "{year = 2012, month = 1, day = 1}"), double(-3534364800.0f));

	// Fields beyond the int range saturate (and whatever mktime makes of
	// them, the result is a number).
	run("local d = getTimeDifference({year = 1e30, month = -1e30, day = 1e30, hour = -1e30}, {year = 2012})\n"
		"__t = _G.type(d.days) .. _G.type(d.seconds)\n"
		"__s = _G.type(getTimeDifferenceInSeconds({year = -1e30}, {year = 0/0, month = 0/0}))");
	// Both type names joined: days and seconds must be numbers, whatever their values.
	EXPECT_EQ(eval("__t"), "numbernumber");
	EXPECT_EQ(eval("__s"), "number");
}

TEST_F(PlatformServices, TimeTablesCountAsStandardTimeAcrossADaylightSavingChange)
{
	// Without the zone's data the C library would fall back to a zone with no summer time, and the
	// test would pass without testing anything.
	if (!std::ifstream("/usr/share/zoneinfo/Europe/Berlin"))
		GTEST_SKIP() << "no time zone data";
	setZone("Europe/Berlin");
	// Summer time began on 25 March 2012 and ended on 28 October 2012: both
	// spans are whole days, as neither table is read as summer time.
	EXPECT_EQ(difference("{year = 2012, month = 3, day = 24}", "{year = 2012, month = 3, day = 26}"), "2 0 0 0");
	// By the clock of real time this span has 49 hours and the one in March 47. Reading both
	// tables as standard time makes each 48 hours, hence no odd hour in the result.
	EXPECT_EQ(difference("{year = 2012, month = 10, day = 27, hour = 12}", "{year = 2012, month = 10, day = 29, hour = 12}"),
		"2 0 0 0");
	EXPECT_EQ(seconds("{year = 2012, month = 3, day = 26}", "{year = 2012, month = 3, day = 24}"), 172800.0);
}

TEST_F(PlatformServices, TimeDifferenceArgumentsMustBeTables)
{
	for (const char* native : {"getTimeDifference", "getTimeDifferenceInSeconds"})
	{
		EXPECT_NE(callError(native, "5, {}").find("Excepted type TABLE at stack position 1 but found NUMBER"), std::string::npos) << native;
		EXPECT_NE(callError(native, "{}, 'x'").find("Excepted type TABLE at stack position 2 but found STRING"), std::string::npos) << native;
		// With the second argument missing, the error still names position 2. The type it reports
		// for an absent value is left open here.
		EXPECT_NE(callError(native, "{}").find("at stack position 2"), std::string::npos) << native;
		// Empty tables are accepted, so no field is required for the call to succeed.
		EXPECT_EQ(callError(native, "{}, {}"), "") << native;
	}
}

TEST_F(PlatformServices, CurrentTimeIsTheLocalTimeNow)
{
	// A zone 5 hours 30 minutes from UTC, so an answer given in UTC would differ in both hours and
	// minutes.
	setZone("Asia/Kolkata");
	// The clock is read before and after the call, and the answer must lie between the two, ends
	// included. This holds even when a second passes in between.
	const time_t before = time(nullptr);
	run("__t = getCurrentTime()");
	const time_t after = time(nullptr);
	lua::LuaTable t = m_host->getTable("__t");
	struct tm local = {};
	// The script sees the full year and months from 1 to 12, while struct tm counts years from
	// 1900 and months from 0.
	local.tm_year = int(t.getNumber("year")) - 1900;
	local.tm_mon = int(t.getNumber("month")) - 1;
	local.tm_mday = int(t.getNumber("day"));
	local.tm_hour = int(t.getNumber("hour"));
	local.tm_min = int(t.getNumber("minutes"));
	local.tm_sec = int(t.getNumber("seconds"));
	// Lets mktime() decide whether summer time applies, as the table does not say.
	local.tm_isdst = -1;
	const time_t now = mktime(&local);
	EXPECT_GE(now, before);
	EXPECT_LE(now, after);
	EXPECT_GE(t.getNumber("month"), 1.f);
	EXPECT_LE(t.getNumber("month"), 12.f);
}

// --- debug output -------------------------------------------------------------

TEST_F(PlatformServices, PrintWritesTheTextUnchangedToTheHostsLog)
{
	DebugLog debug;
	HostLogCapture log;
	run("print('%s%n{0}') print('second\\n')");
	// The text is not used as a format, so "%s%n{0}" comes out as written. No line end is added:
	// the second text follows the first directly.
	EXPECT_EQ(log.text(), "%s%n{0}second\n");
	// print does not go to the debug log, which is captured separately.
	EXPECT_EQ(debug.text(), "");
}

TEST_F(PlatformServices, PrintWritesItsTextWithControlBytesEscapedAndItsLinesKept)
{
	const struct
	{
		const char*	what;
		const char*	printed;	// Lua source of the text
		std::string	logged;
	} cases[] =
	{
		{"plain lines", "'one\\ntwo\\n'", "one\ntwo\n"},
		// A backslash, and so an escape's spelling, as the script wrote it.
		{"backslashes", "'C:\\\\games\\n'", "C:\\games\n"},
		{"an escape's spelling", "'\\\\x1B \\\\u{202E}\\n'", "\\x1B \\u{202E}\n"},
		{"terminal commands", "'\\27[31mRAW\\7\\255\\226\\128\\174\\r\\n'", "\\x1B[31mRAW\\x07\\xFF\\u{202E}\\r\n"},
	};
	for (const auto& c : cases)
	{
		HostLogCapture log;
		run(std::string("print(") + c.printed + ")");
		EXPECT_EQ(log.text(), c.logged) << c.what;
		// Checked for all the cases, so that the bytes themselves are absent and not merely
		// accompanied by their escapes.
		for (const char* raw : {"\x1b", "\x07", "\r", "\xff", "\xe2\x80\xae"})
			EXPECT_EQ(log.text().find(raw), std::string::npos) << c.what;
	}
}

TEST_F(PlatformServices, TheHostsLogIsStandardError)
{
	// No HostLogCapture here, so the text goes to the log's real destination. The capture must be
	// ended by the matching call below, or later error output would be swallowed.
	testing::internal::CaptureStderr();
	run("print('to standard error\\n')");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "to standard error\n");
}

TEST_F(PlatformServices, PrintGlobalsNamesTheEntriesThatAreNotFunctions)
{
	// "this" is the game table itself. It gets a text key, a numeric key and a boolean key,
	// besides a function that must not be listed.
	run("g_value = 1 g_table = {} g_function = function() end this[5] = 'five' this[true] = 'ignored'");
	DebugLog log;
	run("printGlobals()");
	const std::string text = log.text();
	for (const char* line : {"Name: g_value\n", "Name: g_table\n", "Name: screenWidth\n", "Name: _G\n",
							 "Number: 5.000000\n", "Number: 0.000000\n"})
		EXPECT_NE(text.find(line), std::string::npos) << line;
	// Functions are left out whether the script defined them or the host registered them as
	// natives.
	for (const char* line : {"Name: g_function\n", "Name: print\n", "Name: printGlobals\n"})
		EXPECT_EQ(text.find(line), std::string::npos) << line;
	// one line per entry, nothing else
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);)
		EXPECT_TRUE(line.rfind("Name: ", 0) == 0 || line.rfind("Number: ", 0) == 0) << line;
}

TEST_F(PlatformServices, FlurryTimerEventLogsThePlayTimeRounded)
{
	// Moves the start of play 2.4 seconds into the past, so the test needs no waiting. The time
	// that then passes is unknown, hence the lower bound for ms and not an exact value.
	GameLuaInspector::setPlayStart(*m_host, lang::System::currentTimeMillis() - 2400);
	DebugLog log;
	run("logFlurryTimerEvent('level_end')");
	const std::string text = log.text();
	long long seconds = -1, ms = -1;
	char end = 0;
	// The final %c picks up the character after the closing bracket, so a result of 3 shows that
	// the line was complete up to there.
	ASSERT_EQ(std::sscanf(text.c_str(), "logFlurryTimerEvent: level_end, %llds, (%lldms)%c", &seconds, &ms, &end), 3) << text;
	EXPECT_EQ(end, '\n');
	EXPECT_GE(ms, 2400);
	// Rounds to the nearest second: 2400 ms gives 2900 / 1000 = 2, and 2500 ms would give 3.
	EXPECT_EQ(seconds, (ms + 500) / 1000);
	// sscanf() treats spaces loosely and ignores what follows its last item. Building the whole
	// text again from the parsed numbers closes that gap.
	EXPECT_EQ(text, "logFlurryTimerEvent: level_end, " + std::to_string(seconds) + "s, (" + std::to_string(ms) + "ms)\n");
}

TEST_F(PlatformServices, AchievementAndAdNativesOnlyLog)
{
	DebugLog log;
	run("unlockAchievement('ach_1', '100') checkMainMenuAd('menu')");
	EXPECT_EQ(log.text(), "Unlocking achievement ach_1 100\nNative: checkMainMenuAd() not implemented\n");
	// Logging natives check their arguments too: the missing second one raises an error.
	EXPECT_NE(callError("unlockAchievement", "'a'"), "");
}

// --- notifications and video ----------------------------------------------------

TEST_F(PlatformServices, NotificationsScheduleNothingHere)
{
	EXPECT_EQ(eval("addNotificationAfter('n1', 60, 'Come back')"), "false");
	EXPECT_EQ(eval("removeNotification('n1')"), "false");
	// select('#') counts returned values, so 0 means that the native returns nothing at all, not
	// nil.
	EXPECT_EQ(eval("_G.select('#', removeAllNotifications())"), "0");
	// A numeric string is refused as the delay, unlike in the fields of a time table, where '5'
	// counts as 5.
	EXPECT_NE(callError("addNotificationAfter", "'n1', '60', 'x'"), "");
}

TEST_F(PlatformServices, NotificationCallbackIsSetAndCleared)
{
	run("received = {} function onNote(id) received[#received + 1] = id end");
	// No callback is named yet, so this notification is dropped and not kept for later.
	GameLuaInspector::notificationReceived(*m_host, "before");
	run("setNotificationCallback('onNote')");
	EXPECT_EQ(GameLuaInspector::notificationCallback(*m_host), lang::String("onNote"));
	GameLuaInspector::notificationReceived(*m_host, "n1");
	// An empty name removes the callback. The function onNote still exists, so the missing third
	// entry is due to the setting alone.
	run("setNotificationCallback('')");
	GameLuaInspector::notificationReceived(*m_host, "after");
	EXPECT_EQ(eval("#received"), "1");
	EXPECT_EQ(eval("received[1]"), "n1");
}

TEST_F(PlatformServices, PlayVideoStopsNothingWhenNothingPlays)
{
	m_os.clearCalls();
	run("playVideo('intro.m4v')");
	// Updates are started again when a video ends. If they were stopped for a video that does not
	// play, no such end would come to restart them.
	EXPECT_EQ(m_os.count("stopUpdate"), 0);
	EXPECT_EQ(m_app->count("activateAudio"), 0);
}

TEST_F(PlatformServices, VideoEndRestartsUpdatesThenAudio)
{
	m_os.clearCalls();
	// Stays -1 if audio is not activated at all, which is thus told apart from activation before
	// any startUpdate.
	int startsBeforeAudio = -1;
	m_app->onCall = [&]( const std::string& text )
	{
		// Runs while the audio call is being made and notes how many startUpdate calls came before
		// it. The two fakes keep separate logs, which alone would not show the order between them.
		if (text.rfind("activateAudio", 0) == 0)
			startsBeforeAudio = m_os.count("startUpdate");
	};
	GameLuaInspector::videoPlayEnded(*m_host);
	EXPECT_EQ(m_app->texts("activateAudio"), std::vector<std::string>{"activateAudio(true)"});
	EXPECT_EQ(startsBeforeAudio, 1);
	EXPECT_EQ(m_os.callTexts(), std::vector<std::string>{"startUpdate()"});
}

// --- launcher, device, window and mouse -----------------------------------------

TEST_F(PlatformServices, LauncherAndDeviceAnswersOfThisPlatform)
{
	EXPECT_EQ(eval("openProgram('other-game')"), "false");
	EXPECT_EQ(eval("canOpenProgram('other-game')"), "false");
	// The four answers joined: each is the text "Unknown", so a script gets a string from all of
	// them and never nil.
	EXPECT_EQ(eval("getOSName() .. getOSVersion() .. getModel() .. getManufacturer()"), "UnknownUnknownUnknownUnknown");
}

TEST_F(PlatformServices, WindowAndMouseNativesForwardToTheOSInterface)
{
	m_os.mouseCaptured = true;
	m_os.fullscreen = true;
	m_os.setMousePositionAnswer = true;
	// Drops the calls made while the host was built, because the whole list is compared below.
	m_os.clearCalls();
	run("captureMouse(true)\n"
		"__captured = isMouseCaptured()\n"
		"setFullScreenMode(false)\n"
		"__full = isInFullScreenMode()\n"
		"setResolution(1024.9, 768.2)\n"
		"setResolution(1e30, -1e30)\n"
		"__moved = setMousePosition(3.7, -2.2)\n"
		"setGameOn(true)\n"
		"setGameOn(false)\n");
	// Numbers are cut toward zero, so 1024.9 becomes 1024 and -2.2 becomes -2; those beyond the
	// int range stop at its ends. setGameOn reaches the OS interface inverted: a running game must
	// not let the device sleep.
	EXPECT_EQ(m_os.callTexts(), (std::vector<std::string>{"captureMouse(true)", "isMouseCaptured()", "setFullscreen(false)",
		"isFullscreen()", "setResolution(1024, 768)", "setResolution(2147483647, -2147483648)", "setMousePosition(3, -2)",
		"allowSleep(false)", "allowSleep(true)"}));
	EXPECT_EQ(eval("__captured"), "true");
	// Still true after setFullScreenMode(false), because the answer comes from the fake's own
	// field, which the call does not change. This shows that the native asks the OS interface and
	// does not remember the last request.
	EXPECT_EQ(eval("__full"), "true");
	EXPECT_EQ(eval("__moved"), "true");
	EXPECT_NE(callError("setResolution", "'1024', 768"), "");
	EXPECT_NE(callError("setGameOn", "1"), "");
}

// --- files ------------------------------------------------------------------------

TEST_F(PlatformServices, CheckForLuaFile)
{
	writeFile(dataPath("scripts/present.lua"), "x = 1\n");
	EXPECT_EQ(eval("checkForLuaFile('scripts/present.lua')"), "true");
	EXPECT_EQ(eval("checkForLuaFile('scripts/missing.lua')"), "false");
	// A missing folder gives the same plain false as a missing file, not an error.
	EXPECT_EQ(eval("checkForLuaFile('no/such/folder/x.lua')"), "false");
}

// --- services this platform lacks -------------------------------------------------

TEST_F(PlatformServices, PlaceholdersAnswerAtOnceAndCheckTheirArguments)
{
	struct Case
	{
		const char*	native;
		const char*	args;
		const char*	results;		// "count: values" as the script sees them
		const char*	wrongArgs;		// "" when the native takes no arguments
	} cases[] =
	{
		{"importJSONToLuaTable", "'{}', 'key'", "0:", "'{}', 1"},
		{"exportLuaTableAsJSON", "'key'", "1:", "{}"},
		{"getJSONHash", "'{}'", "1:", "nil"},
		{"GetJSONDiff", "'{}', '{}'", "1:", "'{}'"},
		{"decodeBase64", "'aGk='", "1:", "5"},
		{"getClipboardText", "", "1:", ""},
		{"logFlurryEvent", "'e'", "0:", "true"},
		{"logFlurryEventWithParam", "'e', 'k', 'v'", "0:", "'e', 'k', 3"},
		{"logFlurryEventWithParams", "'e', 'p'", "0:", "'e'"},
		{"postHighscore", "'board', 100, true", "0:", "'board', '100', true"},
		{"initGameCenter", "", "0:", ""},
		{"getLeaderboardScoresForPlayers", "", "0:", ""},
		{"getLeaderboardScoresForRange", "'board', 1, 10", "0:", "'board', 1"},
		{"showLeaderboards", "", "0:", ""},
		{"showAchievements", "", "0:", ""},
		{"showAdvertisement", "", "0:", ""},
		{"hideAdvertisement", "", "0:", ""},
		{"showVideoAdvertisement", "", "0:", ""},
		{"requestVideoAd", "", "0:", ""},
		{"requestAndShowVideo", "", "0:", ""},
		{"requestAd", "", "0:", ""},
		{"stopAds", "", "0:", ""},
		{"showExpandableAd", "", "0:", ""},
		{"requestExpandableAd", "", "0:", ""},
		{"checkForUpdates", "", "0:", ""},
		{"callVersionUpdater", "", "0:", ""},
		{"enableMotion", "true", "0:", "1"},
		{"isMotionEnabled", "", "1:false", ""},
		{"goToTaskSwitcherLua", "", "0:", ""},
	};
	// Pins the length of the table, so a row cannot be dropped or added without notice.
	EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), 29u);
	for (const Case& c : cases)
	{
		// Calls the native twice: first to count its results, then to get the value. "0:" means no
		// result, "1:" one empty string, and "1:nil" would show a nil, which the scripts must not
		// get here.
		run(std::string("local n = _G.select('#', ") + c.native + "(" + c.args + "))\n"
			"local v = " + c.native + "(" + c.args + ")\n"
			"__r = n .. ':' .. (n > 0 and _G.tostring(v) or '')");
		EXPECT_EQ(eval("__r"), c.results) << c.native;
		// Natives without parameters have no wrong arguments to try.
		if (*c.wrongArgs)
		{
			EXPECT_NE(callError(c.native, c.wrongArgs).find("Excepted type"), std::string::npos) << c.native;
		}
	}
}

TEST_F(PlatformServices, ExpandableAdForwardersCallTheScripts)
{
	run("calls = '' "
		"function onExpandableAdReady() calls = calls .. 'ready,' end "
		"function onExpandableAdRequestFailed() calls = calls .. 'failed,' end "
		"function onExpandableAdWillExpand() calls = calls .. 'expand,' end "
		"function onExpandableAdWasHidden() calls = calls .. 'hidden,' end");
	// Each script function appends its own word, so the joined text proves both that the right one
	// was called and that the order was kept.
	m_host->onExpandableAdReady();
	m_host->onExpandableAdRequestFailed();
	m_host->onExpandableAdWillExpand();
	m_host->onExpandableAdWasHidden();
	EXPECT_EQ(eval("calls"), "ready,failed,expand,hidden,");

	// The empty entry points take what a service would deliver and ignore it.
	GameLua::ScoreData score;
	score.value = 5;
	lang::Array<GameLua::ScoreData> scores;
	scores.add(score);
	m_host->setLeaderboardScores("board", scores);
	m_host->setAchievements(lang::Array<GameLua::AchievementData>());
	m_host->highScoresPosted(true);
	// The text is unchanged, so none of the three calls above reached a script function.
	EXPECT_EQ(eval("calls"), "ready,failed,expand,hidden,");
}

// --- locale and audio through the resource cache -----------------------------------

namespace
{

/** The host with a resource cache; the text set "TEXTS_BASIC" holds the given locales. */
class PlatformServicesWithCache : public GameHostFixture
{
protected:
	void SetUp() override
	{
		GameHostFixture::SetUp();
		// The cache has to exist before the host is made, as the host is built with it.
		makeResources();
		makeHost();
	}

	void loadTexts( const std::vector<std::string>& locales )
	{
		content::TextData data;
		// The texts are stored per locale, in the order of the locales, with one entry for each
		// id. Here that is a single "HELLO" whose text names its locale, which lets a test see
		// which language was loaded.
		data.locales = locales;
		data.ids = {"HELLO"};
		for (const std::string& locale : locales)
			data.texts.push_back({"hello in " + locale});
		std::filesystem::create_directories(dataPath("texts"));
		{
			// The inner block closes the stream, so the file is complete on disk before the cache
			// opens it below.
			io::FileOutputStream out(dataPath("texts/TEXTS_BASIC.lng").c_str());
			data.writeContainer(out);
		}
		m_resources->createTextGroupSet("texts/TEXTS_BASIC.lng", false);
	}
};

} // namespace

TEST_F(PlatformServicesWithCache, LocaleIsThePreferredLanguageTheTextsList)
{
	// The expected language is not the first in the list, so taking the first entry would fail the
	// test.
	loadTexts({"fi_FI", "en_EN", "de_DE"});
	run("getCurrentLocale()");
	EXPECT_EQ(m_resources->getLocale(), lang::String("en_EN"));
	EXPECT_EQ(m_resources->getString("TEXTS_BASIC", "HELLO"), lang::String("hello in en_EN"));
}

TEST_F(PlatformServicesWithCache, WithoutThePreferredLanguageTheDefaultIsLoaded)
{
	// The set has no "en_EN" either: loading it fails in the set, and the
	// script hears of it.
	loadTexts({"fi_FI", "de_DE"});
	// Makes a different locale current beforehand, so that the last check can show the failed
	// switch left it in place.
	m_resources->useLocale("fi_FI");
	// The error is caught in the script, as run() would otherwise end the test with it.
	run("__ok, __e = _G.pcall(getCurrentLocale)");
	EXPECT_EQ(eval("__ok"), "false");
	EXPECT_NE(eval("__e").find("Language: \"en_EN\""), std::string::npos) << eval("__e");
	EXPECT_EQ(m_resources->getLocale(), lang::String("fi_FI"));
}

TEST_F(PlatformServicesWithCache, WithoutTheTextsOnlyTheDefaultIsMadeCurrent)
{
	// No text set is loaded in this test, so there is none that could lack "en_EN": the same
	// switch that fails above succeeds here.
	m_resources->useLocale("fi_FI");
	run("getCurrentLocale()");
	EXPECT_EQ(m_resources->getLocale(), lang::String("en_EN"));
}

TEST_F(PlatformServicesWithCache, ChannelCountLimitNeedsTheAudioOutput)
{
	// Before the scripts made their output nothing happens.
	run("setChannelCountLimit(2, 4)");
	// The output belongs to the cache. Before this line the native found none, and its call
	// returned without raising an error.
	audio::AudioOutput* output = m_resources->createAudioOutput(audio::AudioConfiguration(2, 16, 44100));
	ASSERT_TRUE(output);
	run("setChannelCountLimit(2, 4.9)");
	// The limit 4.9 is cut to 4 and stored for channel count 2, the first argument.
	EXPECT_EQ(output->impl()->mixer().getClipCountLimit(2), 4);
	// The string '2' is refused although it spells a number.
	run("__ok = _G.pcall(setChannelCountLimit, '2', 4)");
	EXPECT_EQ(eval("__ok"), "false");
}
