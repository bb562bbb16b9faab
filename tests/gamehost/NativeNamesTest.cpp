// The names of the game table's 133 natives, by topic. A topic's natives are
// registered by its own source file: when a topic is built, set its
// `registered` to true. Every native in the table must be listed here, and
// every native of a registered topic must be in the table.
#include "support/gamehost/GameHostFixture.h"

#include <lua/LuaStackRestore.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// One row of the list. The two tests below check the list against itself and then against the
// table of a running host.
struct NativeTopic
{
	const char*					topic;
	// True demands that every name of the topic is in the game table, false that none is. A
	// half-registered topic therefore fails either way.
	bool						registered;
	std::vector<std::string>	names;
};

const std::vector<NativeTopic>& nativeTopics()
{
	// Built on the first call and kept until the program ends, so the returned reference stays
	// valid for both tests.
	static const std::vector<NativeTopic> TOPICS = {
		{"game application", true, {"setWorldScale", "captureScreen"}},
		{"script host", true, {"resetTimer", "requestExit"}},
		{"frame update", true, {"setPhysicsSimulationScale", "setPhysicsEnabled", "isPhysicsEnabled", "setEditing"}},
		{"physics objects and joints", true,
			{"createBox", "createCircle", "createPolygon", "createJoint", "setJointParameters", "checkJointLimits",
			 "destroyJoint", "clearVertices", "addVertex", "applyImpulse", "applyForceNative", "setPosition",
			 "setRotation", "setVelocity", "setAngularVelocity", "setLinearDamping", "removeObject", "setSleeping",
			 "setObjectParameter", "setWorldGravity", "getAngle", "getWorldPoint", "getLocalPoint",
			 "setMaxTranslation"}},
		{"script, data and save files", true,
			{"loadParticleFile", "saveLevel", "saveLuaFile", "createDirectory", "checkDirectory", "loadLuaFile",
			 "loadLuaFileToObject"}},
		{"level loading", true, {"loadLevel"}},
		{"scene and theme drawing", true,
			{"setBGColor", "createThemeSprite", "removeThemeSprite", "modifyThemeSprite", "setThemeRectColour",
			 "setTopLeft", "drawGameNative", "drawBackgroundNative", "drawLayer", "setSprite", "setRollingSound",
			 "setTexture", "setTheme", "drawForegroundNative"}},
		{"on-screen display", true,
			{"drawRect", "drawTexturedRect", "setRenderState", "setAlpha", "drawLine2D", "drawRectLines",
			 "drawSlingScopeNative", "clipText", "startNewTrajectory", "addToTrajectory", "addPuffToTrajectory",
			 "setLevelLimits", "drawBoxNative", "drawUITextNative"}},
		{"particles", true,
			{"clearParticles", "drawLevelParticlesNative", "drawMenuParticlesInAdvance", "drawParticlesNative"}},
		{"platform services", true,
			{"logFlurryTimerEvent", "print", "getCurrentTime", "getTimeDifference", "getTimeDifferenceInSeconds",
			 "importJSONToLuaTable", "exportLuaTableAsJSON", "getJSONHash", "GetJSONDiff", "decodeBase64",
			 "goToTaskSwitcherLua", "setGameOn", "checkForLuaFile", "postHighscore", "unlockAchievement",
			 "initGameCenter", "getLeaderboardScoresForPlayers", "getLeaderboardScoresForRange", "showLeaderboards",
			 "showAchievements", "showAdvertisement", "hideAdvertisement", "showVideoAdvertisement",
			 "requestVideoAd", "requestAndShowVideo", "requestAd", "stopAds", "showExpandableAd",
			 "requestExpandableAd", "getCurrentLocale", "logFlurryEvent", "logFlurryEventWithParam",
			 "logFlurryEventWithParams", "addNotificationAfter", "removeNotification", "removeAllNotifications",
			 "setNotificationCallback", "openProgram", "canOpenProgram", "getOSName", "getOSVersion", "getModel",
			 "getManufacturer", "printGlobals", "playVideo", "setChannelCountLimit", "checkForUpdates",
			 "callVersionUpdater", "captureMouse", "isMouseCaptured", "setFullScreenMode", "setResolution",
			 "isInFullScreenMode", "getClipboardText", "setMousePosition", "enableMotion", "isMotionEnabled",
			 "checkMainMenuAd"}},
		{"installed-games check", true, {"checkInstalledAppsOnline", "checkInstalledAppsOffline"}},
		{"dynamic asset loading", true, {"createDynamicHandler"}},
	};
	return TOPICS;
}

class NativeNames : public gamehosttest::GameHostFixture
{
protected:
	/** The keys of the game table whose values are native functions. */
	std::set<std::string> registeredNatives()
	{
		std::set<std::string> names;
		lua_State* L = m_state->getState();
		// Nothing below pops the game table itself; this object puts the stack back when the
		// function returns.
		lua::LuaStackRestore restore(L);
		lua::LuaState::pushTable(L, m_host);
		// Kept as an absolute index, because the key and value pushed during the walk shift
		// positions counted from the top.
		const int table = lua_gettop(L);
		// A nil key makes lua_next start with the first entry.
		lua_pushnil(L);
		while (lua_next(L, table))
		{
			// Lua functions and plain values in the table are passed over. The key's type is
			// tested before lua_tostring because that call turns a number key into a string in
			// place, which would confuse the next lua_next.
			if (lua_iscfunction(L, -1) && lua_type(L, -2) == LUA_TSTRING)
				names.insert(lua_tostring(L, -2));
			// Drops the value but leaves the key, from which lua_next goes on. After the last
			// entry lua_next takes the key off itself.
			lua_pop(L, 1);
		}
		return names;
	}
};

} // namespace

// Needs no host, so a slip in the list shows up even when the host can't start.
TEST(NativeNameList, HoldsEachOfTheHundredAndThirtyThreeNamesOnce)
{
	std::set<std::string> all;
	size_t count = 0;
	for (const NativeTopic& t : nativeTopics())
	{
		count += t.names.size();
		all.insert(t.names.begin(), t.names.end());
	}
	EXPECT_EQ(count, 133u);
	// The set swallows repeats, within a topic or across two. If one name were replaced by a copy
	// of another, the count would still be 133 but the set would hold 132.
	EXPECT_EQ(all.size(), count);
}

TEST_F(NativeNames, EveryRegisteredNativeIsListedAndRegisteredTopicsAreComplete)
{
	// The natives are read from the table of this host, so it has to exist before
	// registeredNatives() runs.
	makeHost();
	const std::set<std::string> registered = registeredNatives();

	std::set<std::string> listed;
	for (const NativeTopic& t : nativeTopics())
	{
		// Collects the names of all topics, registered or not, so that the last loop reports only
		// names that stand in no topic.
		listed.insert(t.names.begin(), t.names.end());
		for (const std::string& name : t.names)
		{
			if (t.registered)
				EXPECT_EQ(registered.count(name), 1u) << t.topic << ": " << name << " is not registered";
			else
				EXPECT_EQ(registered.count(name), 0u) << t.topic << ": " << name
													  << " is registered; mark its topic registered";
		}
	}
	// The opposite direction: the loop above can't notice a native that nobody listed. EXPECT
	// rather than ASSERT lets one run name all the strays.
	for (const std::string& name : registered)
		EXPECT_EQ(listed.count(name), 1u) << name << " is registered but not listed";
}
