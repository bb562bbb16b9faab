// The dynamic asset handler over the real resource cache on the fake
// context, with tiny sprite sheets and a composite set written by the
// content writer, driven by scripts as the game's scripts drive it.
#include "support/gamehost/GameHostFixture.h"

#include <content/CompoData.h>
#include <content/RgbaCanvas.h>
#include <content/SheetData.h>
#include <game/Resources.h>
#include <io/FileOutputStream.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using gamehosttest::DebugLog;
using gamehosttest::GameHostFixture;

namespace
{

/**
 * The host with a resource cache over the data folder, the sheets a, b, c, d
 * and s (sprites A, B, C, D, S) and the composite set k (using A) in
 * images/hd, and the scripts' profile function and load list.
 */
class DynamicHandlerTest : public GameHostFixture
{
protected:
	// The data files are written before the cache and the host are made. The script chunk comes
	// last because it runs in the host.
	void SetUp() override
	{
		GameHostFixture::SetUp();
		for (const char* name : {"a", "b", "c", "d", "s"})
			writeSheet(name);
		content::CompoData compo;
		compo.composites.push_back({"K", {{"A", 0, 0}}, {}});
		{
			// The inner block destroys the stream before the cache and the host are made.
			io::FileOutputStream out(dataPath("images/hd/k.dat").c_str());
			compo.writeContainer(out);
		}
		makeResources();
		makeHost();
		// Each load list entry is a file and its type: 0 is a sprite sheet, 1 a composite set, 2
		// is only counted and 3 is not known to the handler. s.dat stands in two groups so that
		// shared use can be tested; x.dat and q.dat are never written to disk.
		run("imagePath = 'images'\n"
			"profileCalls = 0\n"
			"function selectAssetProfile(group) profileCalls = profileCalls + 1 return 'hd' end\n"
			"listCalls = 0\n"
			"function loadLoadList(profile) listCalls = listCalls + 1 end\n"
			"loadlist = {hd = {\n"
			"  menu = {{'a.dat', 0}, {'b.dat', 0}},\n"
			"  shared = {{'s.dat', 0}},\n"
			"  level = {{'c.dat', 0}, {'s.dat', 0}},\n"
			"  five = {{'a.dat', 0}, {'b.dat', 0}, {'c.dat', 0}, {'d.dat', 0}, {'s.dat', 0}},\n"
			"  counted = {{'x.dat', 2}},\n"
			"  bad = {{'d.dat', 0}, {'q.dat', 3}, {'c.dat', 0}},\n"
			"  compo = {{'a.dat', 0}, {'k.dat', 1}},\n"
			"}}\n");
	}

	// Writes a white 8 x 8 image and a sheet with one sprite that covers it, its pivot in the
	// middle. The name must be in lower-case letters, since the sprite's name is made by shifting
	// each one to upper case: "c" gives "C".
	void writeSheet( const std::string& name )
	{
		std::filesystem::create_directories(dataPath("images/hd"));
		content::RgbaCanvas image(8, 8, 0xFFFFFFFFu);
		image.savePng(dataPath("images/hd/" + name + ".png"));
		content::SheetData sheet;
		sheet.image = name + ".png";
		std::string sprite = name;
		for (char& c : sprite)
			c = char(c - 'a' + 'A');
		sheet.sprites.push_back({sprite, 0, 0, 8, 8, 4, 4});
		io::FileOutputStream out(dataPath("images/hd/" + name + ".dat").c_str());
		sheet.writeContainer(out);
	}

	/** Makes the handler "assets" with the test's requirements. */
	DynamicHandler* createHandler()
	{
		// Names work on two levels: a requirement lists groups, and a group lists files in the
		// load list. "other" shares its only group with "menu", and "missing" names a group that
		// the load list does not have.
		run("createDynamicHandler('assets')\n"
			"assets.addreq({menu = {'menu', 'shared'}, game = {'level'}, other = {'shared'}, five = {'five'},\n"
			"  counted = {'counted'}, bad = {'bad'}, compo = {'compo'}, missing = {'nothere'}})");
		return GameLuaInspector::dynamicHandler(*m_host);
	}

	/** The sheets of a..d and s that the cache holds, e.g. "abs". */
	std::string loaded()
	{
		// The letters come in this fixed order whatever the order of loading, so results compare
		// as plain strings.
		std::string names;
		for (const char* name : {"a", "b", "c", "d", "s"})
			if (m_resources->getSpriteSheet(name))
				names += name;
		return names;
	}

	// The handler's own use count of a file, which is not the same as the file being in the cache:
	// a queued file is counted before it is loaded, and after a delayed release the count is 0
	// while the sheet is still there. Needs a handler in the host.
	int count( const char* file )
	{
		return GameLuaInspector::dynamicHandler(*m_host)->asset(lang::String("images/hd/") + file).count;
	}

	/** The error text of a chunk run under pcall, "" when it succeeds. */
	std::string error( const std::string& chunk )
	{
		// What the chunk did before its fault stays done, which lets the tests look at
		// half-finished loads. The chunk must not end in a line comment, as the closing "end)"
		// follows on the same line.
		run("local ok, e = _G.pcall(function() " + chunk + " end)\n__e = ok and '' or _G.tostring(e)");
		return m_host->getString("__e").c_str();
	}
};

} // namespace

TEST_F(DynamicHandlerTest, OneHandlerPerHost)
{
	DebugLog log;
	DynamicHandler* handler = createHandler();
	ASSERT_NE(handler, nullptr);
	EXPECT_EQ(log.text(), "Initializing dynamic asset handler...\n");
	EXPECT_EQ(eval("assets.gamelua == this"), "true");
	EXPECT_NE(error("createDynamicHandler('again')").find("Dynamic asset handler already initialized"), std::string::npos);
	// The refused call must leave the first handler in place and working, and must not define the
	// global "again".
	EXPECT_EQ(GameLuaInspector::dynamicHandler(*m_host), handler);
	EXPECT_EQ(eval("again"), "nil");
	run("assets.load('menu')");
	EXPECT_EQ(loaded(), "abs");
}

TEST_F(DynamicHandlerTest, LoadingTwiceCountsOnceButStillWorksOffTheQueue)
{
	createHandler();
	run("assets.load('menu')");
	EXPECT_EQ(loaded(), "abs");
	EXPECT_EQ(count("a.dat"), 1);
	EXPECT_EQ(count("s.dat"), 1);

	// The requirement needs c and s. s is already loaded, so only c is queued, but both are
	// counted, which takes s to 2.
	run("assets.queueload('game')");
	EXPECT_EQ(loaded(), "abs");
	EXPECT_EQ(m_resources->queueSize(), 1);
	EXPECT_EQ(count("s.dat"), 2);

	run("assets.load('menu')");
	EXPECT_EQ(loaded(), "abcs");
	EXPECT_EQ(m_resources->queueSize(), 0);
	EXPECT_EQ(count("a.dat"), 1);
}

TEST_F(DynamicHandlerTest, AGroupSharedByTwoRequirementsGoesWithTheSecond)
{
	createHandler();
	// s is counted once for each requirement, 1 + 1 = 2. Releasing "menu" takes a and b to 0 and s
	// to 1, so s stays until "other" goes too.
	run("assets.load({'menu', 'other'})");
	EXPECT_EQ(loaded(), "abs");
	EXPECT_EQ(count("s.dat"), 2);
	run("assets.release('menu')");
	EXPECT_EQ(loaded(), "s");
	run("assets.release('other')");
	EXPECT_EQ(loaded(), "");
	EXPECT_EQ(count("s.dat"), 0);
}

TEST_F(DynamicHandlerTest, DelayedReleaseKeepsWhatTheNextLoadUses)
{
	createHandler();
	run("assets.load('game')");
	EXPECT_EQ(loaded(), "cs");
	// The count of c falls from 1 to 0 at once, but the sheet stays until the next load. Loading
	// "menu" counts s again, so c, still at 0, is the one dropped.
	run("assets.delayrelease('game')");
	EXPECT_EQ(loaded(), "cs");
	EXPECT_EQ(count("c.dat"), 0);
	run("assets.load('menu')");
	EXPECT_EQ(loaded(), "abs");
}

TEST_F(DynamicHandlerTest, ReleasingWhatIsNotCurrentOrNotKnown)
{
	createHandler();
	run("assets.load('menu')");
	DebugLog log;
	// The requirement is known but not current, so it is passed over without a message. Counting
	// it out would take s down although "menu" still uses it.
	run("assets.release('game')");
	EXPECT_EQ(log.text(), "");
	run("assets.release('nope')");
	run("assets.load('nope')");
	EXPECT_EQ(log.text(), "Asset requirements missing for nope\nAsset requirements missing for nope\n");
	EXPECT_EQ(loaded(), "abs");
}

TEST_F(DynamicHandlerTest, LoadQueuedCountsAndTheNegativeCount)
{
	createHandler();
	run("assets.queueload('five')");
	EXPECT_EQ(m_resources->queueSize(), 5);
	// The results follow the smaller of the count asked for and the queue's length: 2 of 5 gives
	// 2, and with the queue empty -1 gives -1 and 7.9 gives 0. Without an argument the whole queue
	// is loaded.
	EXPECT_EQ(eval("assets.loadqueued(2)"), "2");
	EXPECT_EQ(loaded(), "ab");
	EXPECT_EQ(eval("assets.loadqueued()"), "3");
	EXPECT_EQ(loaded(), "abcds");
	EXPECT_EQ(eval("assets.loadqueued(-1)"), "-1");
	EXPECT_EQ(eval("assets.loadqueued(7.9)"), "0");
	// A numeric string is refused, although Lua itself would convert it in arithmetic.
	EXPECT_NE(error("assets.loadqueued('2')").find("Excepted type NUMBER at stack position 1"), std::string::npos);
}

TEST_F(DynamicHandlerTest, FileTypes)
{
	createHandler();
	// Type 2 is counted, never created nor released.
	run("assets.load('counted')");
	// There is no x.dat on disk, so an attempt to create it could not succeed.
	EXPECT_EQ(count("x.dat"), 1);
	EXPECT_EQ(GameLuaInspector::dynamicHandler(*m_host)->asset("images/hd/x.dat").type, 2);
	run("assets.release('counted')");
	EXPECT_EQ(count("x.dat"), 0);

	// Type 3 stops the load; the entries before it stay counted and the
	// requirement does not become current.
	EXPECT_NE(error("assets.load('bad')").find("Unrecognized file type in load group bad in hd loadlist: [ q.dat, 3 ]"),
		std::string::npos);
	// The group is listed as d, q, c: d was counted before q stopped the load, and c was never
	// reached.
	EXPECT_EQ(count("d.dat"), 1);
	EXPECT_EQ(count("c.dat"), 0);
	EXPECT_FALSE(GameLuaInspector::dynamicHandler(*m_host)->isCurrent("bad"));

	// A composite set (type 1) after the sheet it uses.
	run("assets.load('compo')");
	EXPECT_NE(m_resources->getCompoSpriteSet("k"), nullptr);
	run("assets.release('compo')");
	EXPECT_EQ(m_resources->getCompoSpriteSet("k"), nullptr);
}

TEST_F(DynamicHandlerTest, ReloadCreatesFilesAtCountZeroUntilTheNextLoad)
{
	createHandler();
	run("assets.load('menu') assets.release('menu')");
	EXPECT_EQ(loaded(), "");
	// Reloading goes by the files the handler knows, not by their counts, so a, b and s come back
	// at 0. Loading "game" then counts c and s, and a and b are dropped.
	run("assets.reload()");
	EXPECT_EQ(loaded(), "abs");
	run("assets.load('game')");
	EXPECT_EQ(loaded(), "cs");
}

TEST_F(DynamicHandlerTest, ClearAndDelayedClear)
{
	createHandler();
	// s was counted by both requirements, so clearing has to take off both uses to reach 0.
	run("assets.load({'menu', 'game'}) assets.clear()");
	EXPECT_EQ(loaded(), "");
	EXPECT_EQ(count("s.dat"), 0);
	EXPECT_FALSE(GameLuaInspector::dynamicHandler(*m_host)->isCurrent("menu"));

	// The delayed form leaves the sheets in the cache. The next load counts c and s again for
	// "game" and drops a and b, which nothing uses.
	run("assets.load({'menu', 'game'}) assets.delayclear()");
	EXPECT_EQ(loaded(), "abcs");
	run("assets.load('game')");
	EXPECT_EQ(loaded(), "cs");
	// the requirements stay known
	EXPECT_TRUE(GameLuaInspector::dynamicHandler(*m_host)->validID("menu"));
}

TEST_F(DynamicHandlerTest, AddingRequirementsFromInsideTheProfileFunction)
{
	createHandler();
	// Many groups added to the requirement being loaded move its list; the
	// load counts the groups it had when it began.
	run("added = false\n"
		"function selectAssetProfile(group)\n"
		"  if not added then added = true\n"
		"    local groups = {} for i = 1, 200 do groups[i] = 'level' end\n"
		"    assets.addreq({menu = groups, extra = {'level'}})\n"
		"  end\n"
		"  return 'hd'\n"
		"end\n"
		"assets.load('menu')");
	// c is only in the group "level", so its absence shows that none of the 200 added groups was
	// loaded.
	EXPECT_EQ(loaded(), "abs");
	EXPECT_EQ(GameLuaInspector::dynamicHandler(*m_host)->requirement("menu").size(), 202);
	run("assets.release('menu')");
	// counted out with all 202 groups now: c and s go below zero
	EXPECT_EQ(count("c.dat"), -200);
}

TEST_F(DynamicHandlerTest, RequirementArguments)
{
	createHandler();
	run("assets.addreq({['5'] = {'level'}})");
	// The number 5 is taken as the name "5", while the boolean ends the list, so "game" behind it
	// is not read.
	run("assets.load({'menu', 5, true, 'game'})");
	EXPECT_TRUE(GameLuaInspector::dynamicHandler(*m_host)->isCurrent("menu"));
	EXPECT_TRUE(GameLuaInspector::dynamicHandler(*m_host)->isCurrent("5"));
	EXPECT_FALSE(GameLuaInspector::dynamicHandler(*m_host)->isCurrent("game"));
	// Outside a table only a string is taken as a single name; even the number 5, valid inside a
	// list, is refused here.
	for (const char* bad : {"assets.load(5)", "assets.load()", "assets.release(true)", "assets.queueload(nil)",
							"assets.delayrelease(function() end)"})
		EXPECT_NE(error(bad).find("Excepted type TABLE at stack position 1"), std::string::npos) << bad;
	run("assets.load({})");
}

TEST_F(DynamicHandlerTest, AddreqTakesTheTablesDirectlyBelow)
{
	createHandler();
	DebugLog log;
	// x takes "menu" and 7 and ends at the boolean. The key 1 is not a string and gives the one
	// message, y is skipped silently because its value is no table, and z becomes known but empty
	// because a nested table is not a group name.
	run("assets.addreq({x = {'menu', 7, true, 'never'}, [1] = {'shared'}, y = 'not a table', z = {{'nested'}}})");
	EXPECT_EQ(log.text(), "Invalid requirement id in dynamic asset profile, should be a string");
	DynamicHandler* handler = GameLuaInspector::dynamicHandler(*m_host);
	const lang::Array<lang::String> x = handler->requirement("x");
	ASSERT_EQ(x.size(), 2);
	EXPECT_EQ(x[0], lang::String("menu"));
	EXPECT_EQ(x[1], lang::String("7"));
	EXPECT_TRUE(handler->validID("z"));
	EXPECT_EQ(handler->requirement("z").size(), 0);
	EXPECT_FALSE(handler->validID("y"));
	// a group named twice counts twice
	run("assets.addreq({twice = {'shared', 'shared'}}) assets.load('twice')");
	EXPECT_EQ(count("s.dat"), 2);
	EXPECT_NE(error("assets.addreq('menu')").find("Excepted type TABLE at stack position 1"), std::string::npos);
}

TEST_F(DynamicHandlerTest, WhatTheScriptsMustSupply)
{
	createHandler();
	DebugLog log;
	// A group that the load list lacks is only reported; the requirement still becomes current.
	run("assets.load('missing')");
	EXPECT_EQ(log.text(), "Load group nothere is empty for profile hd\n");
	EXPECT_TRUE(GameLuaInspector::dynamicHandler(*m_host)->isCurrent("missing"));

	run("selectAssetProfile = nil");
	EXPECT_NE(error("assets.load('menu')").find("Excepted type FUNCTION"), std::string::npos);
	// Unlike a group name in a table, a number is not accepted as the profile.
	run("function selectAssetProfile(group) return 5 end");
	EXPECT_NE(error("assets.load('menu')").find("Excepted type STRING"), std::string::npos);
	// The load list has no entry "sd", so the lookup finds nil where a table is needed.
	run("function selectAssetProfile(group) return 'sd' end");
	EXPECT_NE(error("assets.load('menu')").find("Excepted type TABLE"), std::string::npos);
	// The profile function is made valid again, so that the load list function is the only fault
	// left.
	run("function selectAssetProfile(group) return 'hd' end loadLoadList = 5");
	EXPECT_NE(error("assets.load('menu')").find("Excepted type FUNCTION"), std::string::npos);
	run("function loadLoadList(profile) _G.error('list fault') end");
	EXPECT_NE(error("assets.load('menu')").find("list fault"), std::string::npos);
	// None of the failed loads may have created a sheet.
	EXPECT_EQ(loaded(), "");
}

TEST_F(DynamicHandlerTest, PrintLoaded)
{
	createHandler();
	// The files are only queued, yet "menu" is printed: the list goes by current requirements, not
	// by what the cache holds.
	run("assets.queueload('menu')");
	DebugLog log;
	run("assets.printloaded()");
	EXPECT_EQ(log.text(), "Currently loaded:\n  menu\n");
}

TEST_F(DynamicHandlerTest, TheHostReleasesTheLoadedFilesThroughTheCacheAtShutdown)
{
	createHandler();
	run("assets.load({'menu', 'game', 'compo'})");
	EXPECT_EQ(loaded(), "abcs");
	// The host goes first, while the cache lives: the handler's files are released.
	destroyHost();
	// Only the cache may be asked from here on; run(), eval() and count() need the host.
	EXPECT_EQ(loaded(), "");
	EXPECT_EQ(m_resources->getCompoSpriteSet("k"), nullptr);
}
