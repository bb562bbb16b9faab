// GameLua: the platform services for scripts: local time, debug output,
// notifications, video, launcher, device and window natives, the locale, the
// natives of services this platform lacks, and the host's platform entry
// points and callbacks.
#include "GameLua.h"

#include "HostLog.h"

#include <framework/App.h>
#include <framework/OSInterface.h>
#include <game/Resources.h>
#include <game/TextGroupSet.h>
#include <io/FileInputStream.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/ReturnValue.h>
#include <pf/DeviceInfo.h>
#include <pf/Launcher.h>
#include <pf/Locale.h>

#include <audio/common/AudioOutput.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <stdint.h>

namespace
{

// value, saturated at the int range.
int clampToInt( int64_t value )
{
	// The comparison runs in 64 bits, so a value such as 2147483648 is caught here and becomes
	// 2147483647 instead of being changed by the cast below.
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int>(value);
}

// v truncated toward zero, saturated at the int64 range; NaN gives 0.
int64_t truncateToInt64( double v )
{
	// NaN is the one value that differs from itself. It must be caught first: the range tests
	// below are false for it, and casting it to an integer is undefined.
	if (!(v == v))
		return 0;
	// The literal rounds to 2^63 as a double, one more than INT64_MAX, so the test has to include
	// equality: 2^63 itself does not fit the result type.
	if (v >= 9223372036854775807.0)
		return INT64_MAX;
	// -2^63 is exactly representable as a double and equals INT64_MIN, so the boundary value gives
	// the same result on either path.
	if (v <= -9223372036854775808.0)
		return INT64_MIN;
	// From here the value is in range and the cast only drops the fraction: 90061.9 gives 90061
	// and -1.5 gives -1.
	return static_cast<int64_t>(v);
}

// The calendar time of a time table: standard time (no daylight saving),
// year, month and day truncated (saturating, missing ones 0), hour, minutes
// and seconds only when they are numbers.
time_t calendarTime( const lua::LuaTable& table )
{
	// Zeroing the whole struct gives midnight to a table without hour, minutes and seconds.
	struct tm t = {};
	t.tm_isdst = 0;
	// struct tm counts years from 1900, so 2024 becomes 124. The subtraction is done in 64 bits
	// because a year already saturated at INT_MIN would overflow an int.
	t.tm_year = clampToInt(int64_t(lua::luaNumberToInt(table.getNumber("year"))) - 1900);
	// Months run from 1 in the table and from 0 in struct tm. A missing month becomes -1, which
	// mktime normalises to December of the year before.
	t.tm_mon = clampToInt(int64_t(lua::luaNumberToInt(table.getNumber("month"))) - 1);
	t.tm_mday = lua::luaNumberToInt(table.getNumber("day"));
	if (table.isNumber("hour"))
		t.tm_hour = lua::luaNumberToInt(table.getNumber("hour"));
	if (table.isNumber("minutes"))
		t.tm_min = lua::luaNumberToInt(table.getNumber("minutes"));
	if (table.isNumber("seconds"))
		t.tm_sec = lua::luaNumberToInt(table.getNumber("seconds"));
	// mktime reads the fields as local time and carries those out of range, so day 32 of January
	// is 1 February. It returns -1 for a time it cannot represent.
	return mktime(&t);
}

// Expects the target table on top of the stack. The pushed value moves the table to index -2, and
// lua_setfield pops the value again, so calls can follow one another without any stack handling
// between them.
void setField( lua_State* L, const char* key, double value )
{
	lua_pushnumber(L, static_cast<lua_Number>(value));
	lua_setfield(L, -2, key);
}

} // namespace

// Local time ----------------------------------------------------------------

lua::LuaTable GameLua::getCurrentTime()
{
	const time_t now = time(nullptr);
	struct tm local = {};
	// localtime_r fills the struct given by the caller, where localtime would use a buffer shared
	// by the whole process.
	localtime_r(&now, &local);

	lua::LuaTable table(m_state);
	// The year and month offsets are the ones calendarTime takes off again, so a table made here
	// can be handed straight to the time difference natives. The daylight saving flag is not
	// stored: calendarTime reads the hour as standard time, and noon to noon across a clock change
	// counts as exactly 24 hours.
	table.setNumber("year", static_cast<float>(local.tm_year + 1900));
	table.setNumber("month", static_cast<float>(local.tm_mon + 1));
	table.setNumber("day", static_cast<float>(local.tm_mday));
	table.setNumber("hour", static_cast<float>(local.tm_hour));
	table.setNumber("minutes", static_cast<float>(local.tm_min));
	table.setNumber("seconds", static_cast<float>(local.tm_sec));
	return table;
}

// The result is signed, in seconds: positive when a is later than b.
double GameLua::timeDifference( const lua::LuaTable& a, const lua::LuaTable& b )
{
	return difftime(calendarTime(a), calendarTime(b));
}

// Splits the absolute difference into whole units, so the order of the two tables does not matter.
// For 90061 seconds: 90061 / 86400 is 1 day, 25 hours modulo 24 is 1, 1501 minutes modulo 60 is 1,
// and 1 second is left. Days are not reduced further and may be large.
int GameLua::getTimeDifference( lua::LuaState* state )
{
	const lua::LuaTable a = state->toTable(1);
	const lua::LuaTable b = state->toTable(2);

	// In 64 bits: a century and more of seconds does not fit an int.
	const int64_t s = truncateToInt64(std::fabs(timeDifference(a, b)));

	lua_State* L = state->getState();
	// Room for the four named fields is reserved at once. The table stays on top of the stack,
	// where each setField call expects it and where the result is taken from.
	lua_createtable(L, 0, 4);
	setField(L, "days", double(s / 86400));
	setField(L, "hours", double((s / 3600) % 24));
	setField(L, "minutes", double((s / 60) % 60));
	setField(L, "seconds", double(s % 60));
	// The number of results left on the Lua stack, not a status.
	return 1;
}

// Unlike getTimeDifference this keeps the sign, so the first table must be the later one for a
// positive result. The number passes through a float, which holds whole seconds exactly up to
// 16777216, about 194 days.
int GameLua::getTimeDifferenceInSeconds( lua::LuaState* state )
{
	const lua::LuaTable a = state->toTable(1);
	const lua::LuaTable b = state->toTable(2);
	state->pushNumber(static_cast<float>(timeDifference(a, b)));
	return 1;
}

// Debug output --------------------------------------------------------------

void GameLua::print( lang::String text )
{
	// The script's text as it wrote it: the log escapes its control bytes
	// and keeps its lines.
	HostLog::write(text);
}

void GameLua::printGlobals()
{
	lua_State* L = m_state->getState();
	// The table pushed next is still on the stack when the loop ends; this guard is there to put
	// the stack back on return.
	lua::LuaStackRestore restore(L);
	lua::LuaState::pushTable(L, this);
	// An absolute index is needed, because keys and values are pushed above the table during the
	// walk and a negative index would then mean another slot.
	const int table = lua_gettop(L);
	// A nil key asks lua_next for the first entry.
	lua_pushnil(L);
	while (lua_next(L, table))
	{
		// Function values are skipped, which keeps registered natives out of the listing. Of the
		// other entries just the key is printed, and only if it is a string or a number.
		if (lua_type(L, -1) != LUA_TFUNCTION)
		{
			// Only read the key in place: converting it would upset lua_next.
			if (lua_type(L, -2) == LUA_TSTRING)
				lang::Debug::printf("Name: %s\n", lua_tostring(L, -2));
			else if (lua_type(L, -2) == LUA_TNUMBER)
				lang::Debug::printf("Number: %f\n", static_cast<double>(lua_tonumber(L, -2)));
		}
		// Removes the value but leaves the key, from which lua_next finds the following entry.
		// After the last entry lua_next pops the key itself.
		lua_pop(L, 1);
	}
}

// Writes the play time to the debug output in both seconds and milliseconds; nothing is sent
// elsewhere.
void GameLua::logFlurryTimerEvent( lang::String name )
{
	const long long elapsed = static_cast<long long>(playTimeMs());
	char seconds[32];
	// Adding 500 before the division rounds to the nearest second: 1499 ms gives 1 and 1500 ms
	// gives 2. The buffer has room for any 64-bit number with sign and terminator.
	snprintf(seconds, sizeof(seconds), "%lli", (elapsed + 500) / 1000);
	lang::Debug::printf("logFlurryTimerEvent: %s, %ss, (%llims)\n", name.c_str(), seconds, elapsed);
}

// Only logs its two arguments; no achievement state is kept here.
void GameLua::unlockAchievement( lang::String id, lang::String second )
{
	lang::Debug::printf("Unlocking achievement %s %s\n", id.c_str(), second.c_str());
}

void GameLua::checkMainMenuAd( lang::String )
{
	lang::Debug::printf("Native: checkMainMenuAd() not implemented\n");
}

// Notifications -------------------------------------------------------------

bool GameLua::addNotificationAfter( lang::String id, float seconds, lang::String text )
{
	return m_localNotifications->addNotificationAfter(id, seconds, text);
}

bool GameLua::removeNotification( lang::String id )
{
	return m_localNotifications->removeNotification(id);
}

void GameLua::removeAllNotifications()
{
	m_localNotifications->removeAllNotifications();
}

// Stores the function's name, not the function. An empty name switches forwarding off, because
// notificationReceived tests the length before it calls.
void GameLua::setNotificationCallback( lang::String name )
{
	m_notificationCallback = name;
}

// Host side of the notification natives: the id is passed on to the script function chosen with
// setNotificationCallback, and dropped if none was set.
void GameLua::notificationReceived( const lang::String& id )
{
	if (m_notificationCallback.length() > 0)
		call(m_notificationCallback.c_str(), id);
}

// Video ---------------------------------------------------------------------

void GameLua::playVideo( lang::String file )
{
	const lang::String path = m_app->path(file);
	// This object is passed along as the player's listener, with videoPlayEnded as the counterpart
	// that undoes the two steps below. They are taken only if playback started; after a failed
	// start the game would otherwise stay halted and silent with no end of video to wake it.
	if (m_videoPlayer->playFullscreen(path, this))
	{
		if (framework::OSInterface* os = m_app->getOSInterface())
			os->stopUpdate();
		m_app->activateAudio(false);
	}
}

// Reverses playVideo: updates run again and the audio is switched back on. Without an OS interface
// the audio is still restored.
void GameLua::videoPlayEnded()
{
	if (framework::OSInterface* os = m_app->getOSInterface())
		os->startUpdate();
	m_app->activateAudio(true);
}

// Launcher and device -------------------------------------------------------

bool GameLua::openProgram( lang::String programId )
{
	// The launcher is created for this one call and held by a local lang::Ptr, so no launcher is
	// kept between calls. canOpenProgram does the same.
	lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
	return launcher->openProgram(programId);
}

bool GameLua::canOpenProgram( lang::String programId )
{
	lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
	return launcher->canOpenProgram(programId);
}

// This and the three natives after it each build a short-lived DeviceInfo and return one string
// from it; nothing is cached in GameLua.
lang::String GameLua::getOSName()
{
	lang::Ptr<pf::DeviceInfo> info = new pf::DeviceInfo;
	return info->getOSName();
}

lang::String GameLua::getOSVersion()
{
	lang::Ptr<pf::DeviceInfo> info = new pf::DeviceInfo;
	return info->getOSVersion();
}

lang::String GameLua::getModel()
{
	lang::Ptr<pf::DeviceInfo> info = new pf::DeviceInfo;
	return info->getModel();
}

lang::String GameLua::getManufacturer()
{
	lang::Ptr<pf::DeviceInfo> info = new pf::DeviceInfo;
	return info->getManufacturer();
}

// Window and mouse ----------------------------------------------------------

void GameLua::captureMouse( bool on )
{
	// The OS interface may be null. Setters in this group then do nothing, and the queries return
	// false.
	if (framework::OSInterface* os = m_app->getOSInterface())
		os->captureMouse(on);
}

bool GameLua::isMouseCaptured()
{
	framework::OSInterface* os = m_app->getOSInterface();
	return os && os->isMouseCaptured();
}

void GameLua::setFullScreenMode( bool on )
{
	if (framework::OSInterface* os = m_app->getOSInterface())
		os->setFullscreen(on);
}

bool GameLua::isInFullScreenMode()
{
	framework::OSInterface* os = m_app->getOSInterface();
	return os && os->isFullscreen();
}

// Script numbers arrive as floats and are truncated to whole pixels, so 1280.7 becomes 1280.
void GameLua::setResolution( float width, float height )
{
	if (framework::OSInterface* os = m_app->getOSInterface())
		os->setResolution(lua::luaNumberToInt(width), lua::luaNumberToInt(height));
}

// False means either that there is no OS interface or that the interface refused the position.
bool GameLua::setMousePosition( int x, int y )
{
	framework::OSInterface* os = m_app->getOSInterface();
	return os && os->setMousePosition(x, y);
}

// The flag is inverted on the way: while the game is on, sleeping is not allowed.
void GameLua::setGameOn( bool on )
{
	if (framework::OSInterface* os = m_app->getOSInterface())
		os->allowSleep(!on);
}

// Files, audio and locale ---------------------------------------------------

bool GameLua::checkForLuaFile( lang::String path )
{
	try
	{
		// Opening the file is the whole test. The stream is closed again at the end of the block
		// and the contents are neither read nor checked as Lua.
		io::FileInputStream in(m_app->path(path));
		return true;
	}
	catch (const lang::Exception&)
	{
		// Any lang::Exception from resolving or opening the path counts as a missing file;
		// exceptions of other types pass through to the caller.
		return false;
	}
}

void GameLua::setChannelCountLimit( int track, int limit )
{
	// Before the scripts made their audio output there is nothing to limit.
	audio::AudioOutput* output = m_resources ? m_resources->getAudioOutput() : nullptr;
	// The output can also be null although the resources exist, hence this second test.
	if (output)
		output->setClipCountLimit(track, limit);
}

// Returns nothing to the script: it picks the locale for the texts, loads it and makes it current.
// The first preferred language that the text set offers wins, and en_EN is used if none matches.
void GameLua::getCurrentLocale()
{
	if (!m_resources)
		return;

	const lang::String fallback("en_EN");
	const lang::String setKey("TEXTS_BASIC");
	game::TextGroupSet* set = m_resources->getTextGroupSet(setKey);
	if (!set)
	{
		// No texts to choose from: only the default locale is made current.
		m_resources->useLocale(fallback);
		return;
	}

	lang::Ptr<pf::Locale> locale = new pf::Locale;
	// The preferred list drives the outer loop, so the user's order decides. With de_DE before
	// fr_FR in it and the set listing fr_FR first, de_DE is still chosen. Strings must match
	// exactly: de does not match de_DE.
	const lang::Array<lang::String> preferred = locale->getPreferedLanguages();
	const lang::Array<lang::String>& available = set->getLocales();
	lang::String chosen = fallback;
	// Ends both loops at the first match; without it a later, less preferred language would
	// overwrite the choice.
	bool found = false;
	for (int i = 0; i < preferred.size() && !found; ++i)
	{
		for (int k = 0; k < available.size() && !found; ++k)
		{
			if (preferred[i] == available[k])
			{
				chosen = preferred[i];
				found = true;
			}
		}
	}

	// The texts are loaded before the locale becomes current. This also runs for the fallback,
	// whether or not the set listed it.
	m_resources->loadLocale(setKey, chosen);
	m_resources->useLocale(chosen);
}

// Services this platform lacks ----------------------------------------------

void GameLua::importJSONToLuaTable( lang::String, lang::String )					{}
// The empty natives of this group are registered like the working ones, so scripts can call them
// without testing for the platform. Those with a result return an empty string or false.
lang::String GameLua::exportLuaTableAsJSON( lang::String )						{return "";}
lang::String GameLua::getJSONHash( lang::String )								{return "";}
lang::String GameLua::GetJSONDiff( lang::String, lang::String )					{return "";}
lang::String GameLua::decodeBase64( lang::String )								{return "";}
lang::String GameLua::getClipboardText()										{return "";}
void GameLua::logFlurryEvent( lang::String )									{}
void GameLua::logFlurryEventWithParam( lang::String, lang::String, lang::String )	{}
void GameLua::logFlurryEventWithParams( lang::String, lang::String )			{}
void GameLua::postHighscore( lang::String, float, bool )						{}
void GameLua::initGameCenter()													{}
void GameLua::getLeaderboardScoresForPlayers()									{}
void GameLua::getLeaderboardScoresForRange( lang::String, float, float )		{}
void GameLua::showLeaderboards()												{}
void GameLua::showAchievements()												{}
void GameLua::showAdvertisement()												{}
void GameLua::hideAdvertisement()												{}
void GameLua::showVideoAdvertisement()											{}
void GameLua::requestVideoAd()													{}
void GameLua::requestAndShowVideo()												{}
void GameLua::requestAd()														{}
void GameLua::stopAds()															{}
void GameLua::showExpandableAd()												{}
void GameLua::requestExpandableAd()												{}
void GameLua::checkForUpdates()													{}
void GameLua::callVersionUpdater()												{}
void GameLua::enableMotion( bool )												{}
// Stays false whatever was passed to enableMotion, which keeps no state.
bool GameLua::isMotionEnabled()													{return false;}
void GameLua::goToTaskSwitcherLua()												{}

// Entry points this platform never calls ------------------------------------

void GameLua::prepareGameCenter()																		{}
// The functions of this group are not in registerPlatformNatives, so scripts do not get them from
// there. Their bodies are empty and their arguments are ignored.
void GameLua::removeGameCenter()																		{}
void GameLua::removeSupport()																			{}
void GameLua::getFriends()																				{}
void GameLua::setFriends( const lang::Array<lang::String>& )											{}
void GameLua::getLeaderboardCategories()																{}
void GameLua::setLeaderboardCategories( const lang::Array<lang::String>&, const lang::Array<lang::String>& )	{}
void GameLua::getLeaderboardScoresForFriends( const lang::String& )										{}
void GameLua::setLeaderboardScores( const lang::String&, const lang::Array<ScoreData>& )				{}
void GameLua::getAchievements()																			{}
void GameLua::setAchievements( const lang::Array<AchievementData>& )									{}
void GameLua::setAchievementMetaData( const lang::Array<AchievementData>& )								{}
void GameLua::getLeaderboardScoreForLocalPlayer( const lang::String& )									{}
void GameLua::showAchievementPopUp( const lang::String& )												{}
void GameLua::highScoresPosted( bool )																	{}
void GameLua::stopMainMenuAnimation()																	{}
void GameLua::hideLoadingInitGameCenter()																{}
void GameLua::setAchievementsLoading( bool )															{}
void GameLua::prepareAdMob()																			{}
void GameLua::requestAdCallback( bool )																	{}
void GameLua::startAdTimer()																			{}
void GameLua::setVideoReady( bool )																		{}
void GameLua::hidingFinished()																			{}
void GameLua::fullScreenAdDisappeared()																	{}
void GameLua::updateCheckProc()																			{}

// These four do have an effect: each one calls the script function of the same name, without
// arguments.
void GameLua::onExpandableAdReady()				{call("onExpandableAdReady");}
void GameLua::onExpandableAdRequestFailed()		{call("onExpandableAdRequestFailed");}
void GameLua::onExpandableAdWillExpand()		{call("onExpandableAdWillExpand");}
void GameLua::onExpandableAdWasHidden()			{call("onExpandableAdWasHidden");}

// Registration --------------------------------------------------------------

void GameLua::registerPlatformNatives()
{
	// The string is the name scripts use, so renaming a C++ method must leave it unchanged.
	registerMethod("logFlurryTimerEvent", this, &GameLua::logFlurryTimerEvent);
	registerMethod("print", this, &GameLua::print);
	registerMethod("getCurrentTime", this, &GameLua::getCurrentTime);
	// The two time difference natives are registered differently because they take the LuaState,
	// read their arguments from the stack and return the number of results.
	registerLuaMethod("getTimeDifference", this, &GameLua::getTimeDifference);
	registerLuaMethod("getTimeDifferenceInSeconds", this, &GameLua::getTimeDifferenceInSeconds);
	// From here on, natives with empty bodies are mixed with working ones. Removing such an entry
	// would turn a harmless script call into a call of an undefined name.
	registerMethod("importJSONToLuaTable", this, &GameLua::importJSONToLuaTable);
	registerMethod("exportLuaTableAsJSON", this, &GameLua::exportLuaTableAsJSON);
	registerMethod("getJSONHash", this, &GameLua::getJSONHash);
	registerMethod("GetJSONDiff", this, &GameLua::GetJSONDiff);
	registerMethod("decodeBase64", this, &GameLua::decodeBase64);
	registerMethod("goToTaskSwitcherLua", this, &GameLua::goToTaskSwitcherLua);
	registerMethod("setGameOn", this, &GameLua::setGameOn);
	registerMethod("checkForLuaFile", this, &GameLua::checkForLuaFile);
	registerMethod("postHighscore", this, &GameLua::postHighscore);
	registerMethod("unlockAchievement", this, &GameLua::unlockAchievement);
	registerMethod("initGameCenter", this, &GameLua::initGameCenter);
	registerMethod("getLeaderboardScoresForPlayers", this, &GameLua::getLeaderboardScoresForPlayers);
	registerMethod("getLeaderboardScoresForRange", this, &GameLua::getLeaderboardScoresForRange);
	registerMethod("showLeaderboards", this, &GameLua::showLeaderboards);
	registerMethod("showAchievements", this, &GameLua::showAchievements);
	registerMethod("showAdvertisement", this, &GameLua::showAdvertisement);
	registerMethod("hideAdvertisement", this, &GameLua::hideAdvertisement);
	registerMethod("showVideoAdvertisement", this, &GameLua::showVideoAdvertisement);
	registerMethod("requestVideoAd", this, &GameLua::requestVideoAd);
	registerMethod("requestAndShowVideo", this, &GameLua::requestAndShowVideo);
	registerMethod("requestAd", this, &GameLua::requestAd);
	registerMethod("stopAds", this, &GameLua::stopAds);
	registerMethod("showExpandableAd", this, &GameLua::showExpandableAd);
	registerMethod("requestExpandableAd", this, &GameLua::requestExpandableAd);
	registerMethod("getCurrentLocale", this, &GameLua::getCurrentLocale);
	registerMethod("logFlurryEvent", this, &GameLua::logFlurryEvent);
	registerMethod("logFlurryEventWithParam", this, &GameLua::logFlurryEventWithParam);
	registerMethod("logFlurryEventWithParams", this, &GameLua::logFlurryEventWithParams);
	registerMethod("addNotificationAfter", this, &GameLua::addNotificationAfter);
	registerMethod("removeNotification", this, &GameLua::removeNotification);
	registerMethod("removeAllNotifications", this, &GameLua::removeAllNotifications);
	registerMethod("setNotificationCallback", this, &GameLua::setNotificationCallback);
	registerMethod("openProgram", this, &GameLua::openProgram);
	registerMethod("canOpenProgram", this, &GameLua::canOpenProgram);
	registerMethod("getOSName", this, &GameLua::getOSName);
	registerMethod("getOSVersion", this, &GameLua::getOSVersion);
	registerMethod("getModel", this, &GameLua::getModel);
	registerMethod("getManufacturer", this, &GameLua::getManufacturer);
	registerMethod("printGlobals", this, &GameLua::printGlobals);
	registerMethod("playVideo", this, &GameLua::playVideo);
	registerMethod("setChannelCountLimit", this, &GameLua::setChannelCountLimit);
	registerMethod("checkForUpdates", this, &GameLua::checkForUpdates);
	registerMethod("callVersionUpdater", this, &GameLua::callVersionUpdater);
	registerMethod("captureMouse", this, &GameLua::captureMouse);
	registerMethod("isMouseCaptured", this, &GameLua::isMouseCaptured);
	registerMethod("setFullScreenMode", this, &GameLua::setFullScreenMode);
	registerMethod("setResolution", this, &GameLua::setResolution);
	registerMethod("isInFullScreenMode", this, &GameLua::isInFullScreenMode);
	registerMethod("getClipboardText", this, &GameLua::getClipboardText);
	registerMethod("setMousePosition", this, &GameLua::setMousePosition);
	registerMethod("enableMotion", this, &GameLua::enableMotion);
	registerMethod("isMotionEnabled", this, &GameLua::isMotionEnabled);
	registerMethod("checkMainMenuAd", this, &GameLua::checkMainMenuAd);
}
