// The installed-games check: the list evaluation with a fake launcher check,
// the offline native, and the online check against a loopback HTTP server
// (the worker's reply record, its hand-over to the frame, one worker at a
// time, the time limit of one check, and the host's destruction while a
// worker still waits).
#include "InstalledGames.h"
#include "InstalledGamesReply.h"

#include "support/gamehost/GameHostFixture.h"
#include "support/net/FakeResolver.h"
#include "support/net/LoopbackServer.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <util/JSONObject.h>

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

using gamehosttest::DebugLog;
using gamehosttest::GameHostFixture;
using nettest::LoopbackServer;

namespace
{

/** A launcher check that opens the names of a set and records every question. */
struct FakeLauncher
{
	std::set<std::string>		openable;
	std::vector<std::string>	asked;

	CanOpenGame check()
	{
		return [this]( const lang::String& name )
		{
			asked.push_back(name.c_str());
			return openable.count(name.c_str()) > 0;
		};
	}
};

/**
 * The members that look-ups into JSON objects compare before they find their
 * key (all of them when it is missing), counted in this program around
 * cJSON's look-ups, which util::JSONObject makes (the program links with
 * --wrap for them): the work of an evaluation, measured outside it.
 */
std::atomic<long long> s_membersCompared(0);

} // namespace

extern "C" cJSON* __real_cJSON_GetObjectItem( const cJSON* object, const char* key );
extern "C" cJSON* __real_cJSON_GetArrayItem( const cJSON* array, int index );

extern "C" cJSON* __wrap_cJSON_GetObjectItem( const cJSON* object, const char* key )
{
	cJSON* found = __real_cJSON_GetObjectItem(object, key);
	long long compared = 0;
	for (const cJSON* m = object ? object->child : nullptr; m && m->string; m = m->next)
	{
		++compared;
		if (m == found)
			break;
	}
	s_membersCompared += compared;
	return found;
}

extern "C" cJSON* __wrap_cJSON_GetArrayItem( const cJSON* array, int index )
{
	cJSON* found = __real_cJSON_GetArrayItem(array, index);
	long long walked = 0;
	for (const cJSON* m = array ? array->child : nullptr; m && walked <= index; m = m->next)
		++walked;
	s_membersCompared += walked;
	return found;
}

namespace
{

const char* const TWO_GAMES = "{\"ttl\": 3600, \"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_1\": {\"name\": \"B\"}}";

/**
 * The debug log's lines other than those of exceptions being created (every
 * lang::Throwable logs "Created Throwable( ... )" when it is made).
 */
std::string messages( const DebugLog& log )
{
	std::string out;
	const std::string& text = log.text();
	for (size_t start = 0; start < text.size();)
	{
		size_t end = text.find('\n', start);
		end = end == std::string::npos ? text.size() : end + 1;
		const std::string line = text.substr(start, end - start);
		if (line.rfind("Created Throwable(", 0) != 0)
			out += line;
		start = end;
	}
	return out;
}

/** Waits up to 20 s for the record's worker to finish. */
bool waitFinished( const std::shared_ptr<InstalledGamesReply>& reply )
{
	for (int i = 0; i < 2000 && !reply->finished(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return reply->finished();
}

} // namespace

// --- list evaluation -------------------------------------------------------------

TEST(InstalledGamesList, Evaluation)
{
	struct Case
	{
		const char*	json;
		const char*	openable;	// comma-separated
		const char*	names;
		int			ttl;
		bool		parsed;
		bool		wellFormed;
	} cases[] =
	{
		{TWO_GAMES, "A,B", "A,B", 3600, true, true},
		{TWO_GAMES, "B", "B", 3600, true, true},
		{TWO_GAMES, "", "", 3600, true, true},
		// no gameCount, or 0, or a negative one: no games
		{"{\"ttl\": 5}", "A", "", 5, true, true},
		{"{\"ttl\": 5, \"gameCount\": -3}", "A", "", 5, true, true},
		// no ttl: 0; a ttl that is not a number: 0
		{"{\"gameCount\": 1, \"game_0\": {\"name\": \"A\"}}", "A", "A", 0, true, true},
		{"{\"ttl\": \"60\", \"gameCount\": 1, \"game_0\": {\"name\": \"A\"}}", "A", "A", 0, true, true},
		// a missing entry, even after an openable one, makes the whole answer empty
		{"{\"ttl\": 7, \"gameCount\": 3, \"game_0\": {\"name\": \"A\"}, \"game_2\": {\"name\": \"C\"}}", "A,C", "", 7, true, false},
		// a name that is not a string; an entry that is not an object
		{"{\"ttl\": 7, \"gameCount\": 1, \"game_0\": {\"name\": 12}}", "A", "", 7, true, false},
		{"{\"ttl\": 7, \"gameCount\": 1, \"game_0\": \"A\"}", "A", "", 7, true, false},
		// a huge count ends at the first missing entry
		{"{\"gameCount\": 2147483647, \"game_0\": {\"name\": \"A\"}}", "A", "", 0, true, false},
		// names keep their bytes; keys are matched without regard to case
		{"{\"GAMECOUNT\": 1, \"Game_0\": {\"NAME\": \"x; rm -rf / #\"}}", "x; rm -rf / #", "x; rm -rf / #", 0, true, true},
		// not JSON
		{"<html><body>Not found</body></html>", "A", "", 0, false, false},
		{"", "A", "", 0, false, false},
	};
	for (const Case& c : cases)
	{
		FakeLauncher launcher;
		const std::string openable = c.openable;
		for (size_t start = 0; start < openable.size();)
		{
			const size_t comma = openable.find(',', start);
			const size_t end = comma == std::string::npos ? openable.size() : comma;
			launcher.openable.insert(openable.substr(start, end - start));
			start = end + 1;
		}
		DebugLog log;
		const InstalledGamesAnswer answer = evaluateInstalledGames(c.json, launcher.check());
		EXPECT_EQ(std::string(answer.names.c_str()), c.names) << c.json;
		EXPECT_EQ(answer.parsed, c.parsed) << c.json;
		if (c.parsed)
		{
			EXPECT_EQ(answer.ttl, c.ttl) << c.json;
		}
		EXPECT_EQ(answer.wellFormed, c.wellFormed) << c.json;
		EXPECT_EQ(messages(log), c.wellFormed ? "" : "Failed to parse possible installed games JSON\n") << c.json;
	}
}

TEST(InstalledGamesList, AsksAboutEachListedNameInIndexOrder)
{
	FakeLauncher launcher;
	launcher.openable = {"B"};
	const InstalledGamesAnswer answer = evaluateInstalledGames(
		"{\"gameCount\": 3, \"game_2\": {\"name\": \"C\"}, \"game_0\": {\"name\": \"A\"}, \"game_1\": {\"name\": \"B\"}, "
		"\"game_3\": {\"name\": \"D\"}}", launcher.check());
	EXPECT_EQ(launcher.asked, (std::vector<std::string>{"A", "B", "C"}));
	EXPECT_EQ(std::string(answer.names.c_str()), "B");
}

TEST(InstalledGamesList, ALauncherFailureCountsAsAMalformedList)
{
	DebugLog log;
	const InstalledGamesAnswer answer = evaluateInstalledGames(TWO_GAMES, []( const lang::String& ) -> bool
	{
		throw lang::Exception(lang::Format("launcher broke"));
	});
	EXPECT_EQ(std::string(answer.names.c_str()), "");
	EXPECT_EQ(answer.ttl, 3600);
	EXPECT_FALSE(answer.wellFormed);
	EXPECT_EQ(messages(log), "Failed to parse possible installed games JSON\n");
}

namespace
{

/**
 * The list evaluation as it was first written, one look-up by key per
 * entry (a walk over the list's members each): the answer the evaluation
 * must keep giving.
 */
InstalledGamesAnswer evaluateByKey( const char* json, const CanOpenGame& canOpen )
{
	InstalledGamesAnswer answer;
	try
	{
		const util::JSONObject list(json);
		if (list.isNull())
			throw lang::Exception(lang::Format("Malformed response"));
		answer.ttl = list.getInt("ttl", 0);
		answer.parsed = true;
		const int count = list.getInt("gameCount", 0);
		lang::String names;
		for (int i = 0; i < count; ++i)
		{
			const util::JSONObject game = list.getObject(lang::Format("game_{0,d}", i).format().c_str());
			if (game.isNull() || !game.getString("name"))
				throw lang::Exception(lang::Format("Malformed response"));
			const lang::String name(game.getString("name"));
			if (canOpen(name))
			{
				if (names.length() > 0)
					names.append(",");
				names.append(name);
			}
		}
		answer.names = names;
		answer.wellFormed = true;
	}
	catch (...)
	{
		lang::Debug::printf("Failed to parse possible installed games JSON\n");
		answer.names = "";
		answer.wellFormed = false;
	}
	return answer;
}

} // namespace

TEST(InstalledGamesList, TheSameAnswersAsALookUpOfEachKey)
{
	const char* const lists[] =
	{
		"{}",
		TWO_GAMES,
		// keys out of order, and entries beyond the count
		"{\"game_2\": {\"name\": \"C\"}, \"gameCount\": 3, \"game_0\": {\"name\": \"A\"}, \"game_1\": {\"name\": \"B\"}, "
			"\"game_3\": {\"name\": \"D\"}, \"ttl\": 9}",
		// equal keys, also in other letter cases: the first counts
		"{\"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_0\": {\"name\": \"X\"}, \"GAME_1\": {\"name\": \"B\"}, "
			"\"game_1\": {\"name\": \"Y\"}}",
		"{\"gameCount\": 1, \"Game_0\": {\"name\": 5}, \"game_0\": {\"name\": \"A\"}}",
		"{\"gameCount\": 1, \"game_0\": {\"NAME\": 5, \"name\": \"A\"}}",
		"{\"gameCount\": 1, \"game_0\": {\"Name\": \"A\", \"name\": 5}}",
		// gaps, and keys that only look like an index
		"{\"gameCount\": 3, \"game_0\": {\"name\": \"A\"}, \"game_2\": {\"name\": \"C\"}}",
		"{\"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_01\": {\"name\": \"B\"}}",
		"{\"gameCount\": 2, \"game_00\": {\"name\": \"A\"}, \"game_1\": {\"name\": \"B\"}}",
		"{\"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_+1\": {\"name\": \"B\"}}",
		"{\"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_ 1\": {\"name\": \"B\"}, \"game_1 \": {\"name\": \"B\"}}",
		"{\"gameCount\": 1, \"game_-0\": {\"name\": \"A\"}, \"game_\": {\"name\": \"A\"}, \"game\": {\"name\": \"A\"}}",
		"{\"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_1x\": {\"name\": \"B\"}, \"game_1\": {\"name\": \"B\"}}",
		"{\"gameCount\": 2147483647, \"game_0\": {\"name\": \"A\"}, \"game_2147483646\": {\"name\": \"Z\"}, "
			"\"game_99999999999999999999\": {\"name\": \"Z\"}}",
		"{\"gameCount\": 0, \"game_0\": {\"name\": \"A\"}}",
		"{\"gameCount\": -3, \"game_0\": {\"name\": \"A\"}}",
		// missing names, names of other types, entries that are no objects
		"{\"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_1\": {}}",
		"{\"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_1\": {\"name\": null}}",
		"{\"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_1\": [\"name\", \"B\"]}",
		"{\"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_1\": \"B\"}",
		// counts that are no whole numbers, or no numbers
		"{\"gameCount\": 2.9, \"game_0\": {\"name\": \"A\"}, \"game_1\": {\"name\": \"B\"}, \"game_2\": {\"name\": \"C\"}}",
		"{\"gameCount\": \"2\", \"game_0\": {\"name\": \"A\"}}",
		"{\"GameCount\": 1, \"gameCount\": 2, \"game_0\": {\"name\": \"A\"}, \"game_1\": {\"name\": \"B\"}}",
		// lists that are no objects
		"[{\"name\": \"A\"}]",
		"[]",
		"\"game_0\"",
		"12",
		"{\"gameCount\": 1, \"game_0\": {\"name\": \"A\"}",
	};
	for (const char* json : lists)
	{
		// every name but "B" can be opened
		FakeLauncher expectedLauncher, launcher;
		for (const char* name : {"A", "C", "D", "X", "Y", "Z"})
		{
			expectedLauncher.openable.insert(name);
			launcher.openable.insert(name);
		}
		DebugLog expectedLog;
		const InstalledGamesAnswer expected = evaluateByKey(json, expectedLauncher.check());
		const std::string expectedMessages = messages(expectedLog);
		DebugLog log;
		const InstalledGamesAnswer answer = evaluateInstalledGames(json, launcher.check());
		EXPECT_EQ(std::string(answer.names.c_str()), std::string(expected.names.c_str())) << json;
		EXPECT_EQ(answer.ttl, expected.ttl) << json;
		EXPECT_EQ(answer.parsed, expected.parsed) << json;
		EXPECT_EQ(answer.wellFormed, expected.wellFormed) << json;
		EXPECT_EQ(launcher.asked, expectedLauncher.asked) << json;
		EXPECT_EQ(messages(log), expectedMessages) << json;
	}
}

namespace
{

/** A list of count entries in reverse order, as a reply may hold them, each named g<index>. */
std::string listOf( int count )
{
	std::string json = "{\"ttl\":60,\"gameCount\":" + std::to_string(count);
	for (int i = count - 1; i >= 0; --i)
		json += ",\"game_" + std::to_string(i) + "\":{\"name\":\"g" + std::to_string(i) + "\"}";
	return json + "}";
}

} // namespace

TEST(InstalledGamesList, TheEvaluationLooksAtEachMemberOfALargeListOnce)
{
	// 40,000 entries in reverse order, about as many as a reply of the
	// largest size holds: a look-up of each key would walk the list for
	// every entry, 800 million members in all.
	const int count = 40000;
	const util::JSONObject list(listOf(count).c_str());
	ASSERT_FALSE(list.isNull());
	std::vector<std::string> asked;
	const long long before = s_membersCompared.load();
	const InstalledGamesAnswer answer = evaluateInstalledGames(list, [&asked]( const lang::String& name )
	{
		asked.push_back(name.c_str());
		return name == "g0" || name == "g12345" || name == "g39999";
	});
	const long long compared = s_membersCompared.load() - before;
	EXPECT_TRUE(answer.wellFormed);
	EXPECT_EQ(std::string(answer.names.c_str()), "g0,g12345,g39999");
	ASSERT_EQ(asked.size(), size_t(count));
	EXPECT_EQ(asked[1], "g1");
	EXPECT_EQ(asked[count - 1], "g39999");
	// "ttl", "gameCount" and each entry's "name": a few members each, where
	// finding each entry by its key would compare 800 million.
	EXPECT_GE(compared, count);
	EXPECT_LE(compared, 2 * (count + 2));
}

namespace
{

/** The processor time this thread has used, in seconds: other work on the machine does not count. */
double threadSeconds()
{
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

TEST(InstalledGamesList, TheEvaluationTimeGrowsInProportionToTheList)
{
	// Whatever the evaluation looks entries up with, eight times the entries
	// take about eight times as long when it grows with the list, and about
	// 64 times as long when it grows with the square of it (a walk over the
	// list for each entry). The best of a few runs of each size, taken in
	// turns, in this thread's processor time: the bound lies far from both,
	// also when other processes keep every core busy.
	const int count = 5000;
	const util::JSONObject small(listOf(count).c_str());
	const util::JSONObject large(listOf(8 * count).c_str());
	ASSERT_FALSE(small.isNull());
	ASSERT_FALSE(large.isNull());
	int asked = 0;
	const CanOpenGame check = [&asked]( const lang::String& )
	{
		++asked;
		return false;
	};
	double best[2] = {1e9, 1e9};
	for (int run = 0; run < 5; ++run)
	{
		for (int i = 0; i < 2; ++i)
		{
			asked = 0;
			const double start = threadSeconds();
			const InstalledGamesAnswer answer = evaluateInstalledGames(i == 0 ? small : large, check);
			const double seconds = threadSeconds() - start;
			ASSERT_TRUE(answer.wellFormed);
			ASSERT_EQ(asked, i == 0 ? count : 8 * count);
			if (seconds < best[i])
				best[i] = seconds;
		}
	}
	EXPECT_LT(best[1], 24 * best[0]) << "best of " << count << " entries: " << best[0] << " s, of " << 8 * count <<
		": " << best[1] << " s";
}

// --- the host ----------------------------------------------------------------------

namespace
{

class InstalledGames : public GameHostFixture
{
protected:
	std::vector<std::shared_ptr<InstalledGamesReply>>	m_replies;

	void SetUp() override
	{
		GameHostFixture::SetUp();
		makeHost();
		run("calls = {}\n"
			"function setInstalledApps(names, ttl, json) calls[#calls + 1] = {names = names, ttl = ttl, json = json} end\n"
			"function setInstalledAppsOffline(names) calls[#calls + 1] = {names = names} end\n");
	}

	void TearDown() override
	{
		// No worker may outlive the test (it would write to the debug sink of the next).
		for (const std::shared_ptr<InstalledGamesReply>& reply : m_replies)
			EXPECT_TRUE(waitFinished(reply));
		GameHostFixture::TearDown();
	}

	/** Starts an online check and returns its record (waited for at the end of the test). */
	std::shared_ptr<InstalledGamesReply> check( const std::string& url )
	{
		run("checkInstalledAppsOnline('" + url + "')");
		std::shared_ptr<InstalledGamesReply> reply = GameLuaInspector::installedAppsReply(*m_host);
		EXPECT_TRUE(reply);
		if (reply)
			m_replies.push_back(reply);
		return reply;
	}

	/** Starts an online check and waits until its worker finished. */
	std::shared_ptr<InstalledGamesReply> checkAndWait( const std::string& url )
	{
		std::shared_ptr<InstalledGamesReply> reply = check(url);
		if (reply)
		{
			EXPECT_TRUE(waitFinished(reply));
		}
		return reply;
	}

	/** "names|ttl|json" of each script call, joined by ";". */
	std::string calls()
	{
		run("local t = {}\n"
			"for i = 1, #calls do local c = calls[i]\n"
			"  t[i] = _G.tostring(c.names) .. '|' .. _G.tostring(c.ttl) .. '|' .. _G.tostring(c.json) end\n"
			"__calls = _G.table.concat(t, ';')");
		return eval("__calls");
	}
};

std::string reply( const std::string& body )
{
	return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
		"\r\n\r\n" + body;
}

} // namespace

TEST_F(InstalledGames, OfflineCallsBackInEveryCase)
{
	run(std::string("checkInstalledAppsOffline('") + TWO_GAMES + "')");
	run("checkInstalledAppsOffline('{\"ttl\": 9, \"gameCount\": 3, \"game_0\": {\"name\": \"A\"}}')");
	run("checkInstalledAppsOffline('not json')");
	EXPECT_EQ(calls(), "|nil|nil;|nil|nil;|nil|nil");
	// the ttl of the last list that parsed
	EXPECT_EQ(GameLuaInspector::installedAppsTtl(*m_host), 9);
}

TEST_F(InstalledGames, AnErrorInTheOfflineCallbackReachesTheCallingScript)
{
	run("function setInstalledAppsOffline(names) _G.error('script fault') end");
	EXPECT_NE(eval("_G.select(2, _G.pcall(checkInstalledAppsOffline, '{}'))").find("script fault"), std::string::npos);
}

TEST_F(InstalledGames, OnlineReplyReachesTheScriptsOnTheNextCollectionOnly)
{
	const std::string body = "{\"ttl\": 600, \"gameCount\": 1, \"game_0\": {\"name\": \"Other\"}}";
	LoopbackServer server("127.0.0.41", reply(body));
	REQUIRE_LOOPBACK_SERVER(server);
	std::shared_ptr<InstalledGamesReply> record = checkAndWait("http://127.0.0.41/games.json");
	ASSERT_TRUE(record);
	EXPECT_EQ(server.request(), "GET /games.json HTTP/1.1\r\nHost: 127.0.0.41\r\nAccept: */*\r\nConnection: close\r\n\r\n");
	EXPECT_TRUE(record->ready());
	EXPECT_EQ(calls(), "");

	m_host->collectInstalledApps();
	EXPECT_EQ(calls(), "|600|" + body);
	EXPECT_FALSE(GameLuaInspector::installedAppsReply(*m_host));
	m_host->collectInstalledApps();
	EXPECT_EQ(calls(), "|600|" + body);
}

TEST_F(InstalledGames, TheFrameHandsTheReplyOverBeforeTheScriptsUpdate)
{
	LoopbackServer server("127.0.0.76", reply("{\"ttl\": 60}"));
	REQUIRE_LOOPBACK_SERVER(server);
	gamehosttest::FakeAppState state;
	m_host->setAppState(&state);
	run("order = ''\n"
		"function update() order = order .. 'u' end\n"
		"function setInstalledApps(names, ttl, json) order = order .. 's' .. ttl end\n");
	ASSERT_TRUE(checkAndWait("http://127.0.0.76/games.json"));
	m_host->update(0.f);
	m_host->update(0.f);
	EXPECT_EQ(eval("order"), "s60uu");
}

TEST_F(InstalledGames, OnlineListsWithoutGamesOrWithMalformedEntriesStillCallBack)
{
	struct Case
	{
		const char*	address;
		std::string	body;
		std::string	call;
	} cases[] =
	{
		{"127.0.0.50", "{\"ttl\": 30}", "|30|{\"ttl\": 30}"},
		{"127.0.0.51", "{\"gameCount\": 3, \"game_0\": {\"name\": \"A\"}, \"game_2\": {\"name\": \"C\"}}",
			"|0|{\"gameCount\": 3, \"game_0\": {\"name\": \"A\"}, \"game_2\": {\"name\": \"C\"}}"},
	};
	for (const Case& c : cases)
	{
		run("calls = {}");
		LoopbackServer server(c.address, reply(c.body));
		REQUIRE_LOOPBACK_SERVER(server);
		ASSERT_TRUE(checkAndWait(std::string("http://") + c.address + "/list"));
		m_host->collectInstalledApps();
		EXPECT_EQ(calls(), c.call) << c.body;
	}
}

TEST_F(InstalledGames, ANonJSONReplyOrNoServerCallsNothing)
{
	// The status is not examined: an error page is handed over, and dropped as not JSON.
	LoopbackServer server("127.0.0.52", "HTTP/1.1 404 Not Found\r\n\r\n<html><body>Not found</body></html>");
	REQUIRE_LOOPBACK_SERVER(server);
	{
		std::shared_ptr<InstalledGamesReply> record = checkAndWait("http://127.0.0.52/list");
		ASSERT_TRUE(record);
		EXPECT_TRUE(record->ready());
		DebugLog log;
		m_host->collectInstalledApps();
		EXPECT_EQ(messages(log), "Received an invalid game list JSON from the server\n");
		EXPECT_FALSE(GameLuaInspector::installedAppsReply(*m_host));
	}
	{
		// nothing listens on 127.0.0.53
		DebugLog log;
		std::shared_ptr<InstalledGamesReply> record = checkAndWait("http://127.0.0.53/list");
		ASSERT_TRUE(record);
		EXPECT_FALSE(record->ready());
		EXPECT_EQ(messages(log), "Failed to load possible installed apps\n");
		m_host->collectInstalledApps();
	}
	EXPECT_EQ(calls(), "");
}

TEST_F(InstalledGames, AReplyThatEndsEarly)
{
	// Where the connection ends decides: a server that sends nothing at all,
	// like one that cannot be reached or cuts the body short, fails the
	// check; a head cut short or an empty body is a reply, dropped as not JSON.
	const std::string failed = "Failed to load possible installed apps\n";
	const std::string invalid = "Received an invalid game list JSON from the server\n";
	struct Case
	{
		const char*	address;
		const char*	reply;		// null: nothing listens
		bool		ready;
		std::string	fetchLog;
		std::string	collectLog;
	} cases[] =
	{
		// closed without a byte (after reading the request)
		{"127.0.0.70", "", false, failed, ""},
		// a head cut short, without and with a declared length
		{"127.0.0.71", "HTTP/1.1 200 OK\r\n", true, "", invalid},
		{"127.0.0.72", "HTTP/1.1 200 OK\r\nContent-Length: 5", false, failed, ""},
		// a body cut short
		{"127.0.0.73", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"ttl\": 1}", false, failed, ""},
		// a complete empty body
		{"127.0.0.74", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, "", invalid},
		// a refused connection
		{"127.0.0.75", nullptr, false, failed, ""},
	};
	for (const Case& c : cases)
	{
		std::unique_ptr<LoopbackServer> server;
		if (c.reply)
		{
			server.reset(new LoopbackServer(c.address, c.reply));
			REQUIRE_LOOPBACK_SERVER(*server);
		}
		DebugLog fetchLog;
		std::shared_ptr<InstalledGamesReply> record = checkAndWait(std::string("http://") + c.address + "/list");
		ASSERT_TRUE(record);
		EXPECT_EQ(record->ready(), c.ready) << c.address;
		EXPECT_EQ(std::string(record->text().c_str()), "") << c.address;
		EXPECT_EQ(messages(fetchLog), c.fetchLog) << c.address;
		DebugLog collectLog;
		m_host->collectInstalledApps();
		EXPECT_EQ(messages(collectLog), c.collectLog) << c.address;
		if (c.ready)
		{
			EXPECT_FALSE(GameLuaInspector::installedAppsReply(*m_host)) << c.address;
		}
	}
	EXPECT_EQ(calls(), "");
}

TEST_F(InstalledGames, AnErrorInTheOnlineCallbackIsLoggedAndTheReplyDropped)
{
	LoopbackServer server("127.0.0.54", reply("{}"));
	REQUIRE_LOOPBACK_SERVER(server);
	run("function setInstalledApps() _G.error('script fault') end");
	ASSERT_TRUE(checkAndWait("http://127.0.0.54/list"));
	DebugLog log;
	m_host->collectInstalledApps();
	const std::string line = "\nReceived an invalid game list JSON from the server\n";
	const std::string text = log.text();
	EXPECT_EQ(text.substr(text.size() >= line.size() ? text.size() - line.size() : 0), line);
	EXPECT_FALSE(GameLuaInspector::installedAppsReply(*m_host));
}

TEST_F(InstalledGames, RepliesAreReadUpToOneMebibyte)
{
	// A list padded to exactly 1 MiB is read; 2 MiB without a length, or a
	// declared length beyond 1 MiB, end the check like a read failure.
	std::string exact = "{\"ttl\": 1}";
	exact += std::string(size_t(InstalledGamesReply::MAX_BODY) - exact.size(), ' ');
	LoopbackServer fits("127.0.0.55", "HTTP/1.1 200 OK\r\n\r\n" + exact);
	REQUIRE_LOOPBACK_SERVER(fits);
	std::shared_ptr<InstalledGamesReply> record = checkAndWait("http://127.0.0.55/list");
	ASSERT_TRUE(record);
	EXPECT_TRUE(record->ready());
	EXPECT_EQ(record->text().length(), InstalledGamesReply::MAX_BODY);
	m_host->collectInstalledApps();
	EXPECT_EQ(eval("#calls .. ' ' .. calls[1].ttl"), "1 1");

	const std::string big(2 * 1024 * 1024, ' ');
	LoopbackServer tooLong("127.0.0.56", "HTTP/1.1 200 OK\r\n\r\n{}" + big);
	LoopbackServer declared("127.0.0.57", "HTTP/1.1 200 OK\r\nContent-Length: 2097154\r\n\r\n{}" + big);
	for (const char* url : {"http://127.0.0.56/list", "http://127.0.0.57/list"})
	{
		DebugLog log;
		record = checkAndWait(url);
		ASSERT_TRUE(record);
		EXPECT_FALSE(record->ready()) << url;
		EXPECT_EQ(messages(log), "Failed to load possible installed apps\n") << url;
		m_host->collectInstalledApps();
	}
	EXPECT_EQ(eval("#calls"), "1");
}

TEST_F(InstalledGames, OneWorkerAtATime)
{
	// The first server keeps its reply open; while its check waits, a second
	// check starts nothing: no worker, no connection, the same record.
	LoopbackServer slow("127.0.0.58", "HTTP/1.1 200 OK\r\n\r\n{\"ttl\": 1}", true);
	LoopbackServer fast("127.0.0.59", reply("{\"ttl\": 2}"));
	REQUIRE_LOOPBACK_SERVER(slow);
	REQUIRE_LOOPBACK_SERVER(fast);
	std::shared_ptr<InstalledGamesReply> first = check("http://127.0.0.58/list");
	ASSERT_TRUE(first);
	ASSERT_TRUE(slow.waitForRequest(20));
	{
		DebugLog log;
		run("checkInstalledAppsOnline('http://127.0.0.59/list')");
		EXPECT_EQ(GameLuaInspector::installedAppsReply(*m_host), first);
		EXPECT_EQ(messages(log), "Installed games check already running.\n");
	}

	// The running check's reply is the one handed over.
	slow.release();
	ASSERT_TRUE(waitFinished(first));
	EXPECT_TRUE(first->ready());
	m_host->collectInstalledApps();
	EXPECT_EQ(calls(), "|1|{\"ttl\": 1}");

	// Once it has ended, the next check runs.
	std::shared_ptr<InstalledGamesReply> second = checkAndWait("http://127.0.0.59/list");
	ASSERT_TRUE(second);
	EXPECT_NE(first, second);
	m_host->collectInstalledApps();
	EXPECT_EQ(calls(), "|1|{\"ttl\": 1};|2|{\"ttl\": 2}");
	EXPECT_EQ(fast.request(), "GET /list HTTP/1.1\r\nHost: 127.0.0.59\r\nAccept: */*\r\nConnection: close\r\n\r\n");
}

TEST_F(InstalledGames, OneCheckEndsWithinItsTimeLimit)
{
	// The host's checks may take TIME_LIMIT in all, connection, head and body together.
	{
		LoopbackServer server("127.0.0.85", reply("{}"));
		REQUIRE_LOOPBACK_SERVER(server);
		std::shared_ptr<InstalledGamesReply> record = checkAndWait("http://127.0.0.85/list");
		ASSERT_TRUE(record);
		EXPECT_EQ(record->timeLimit(), InstalledGamesReply::TIME_LIMIT);
		m_host->collectInstalledApps();
	}

	// A server that sends its reply a byte every tenth of a second (which
	// would take a minute), one that never answers the connection, one
	// that trickles only the body, and a host name asked of a name server
	// that never answers: with a limit of 2 s the worker gives up within it
	// (and so it no longer holds off the next check).
	const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
	const std::string slowReply = head + "{\"ttl\": 1, \"pad\": \"" + std::string(560, ' ') + "\"}";
	LoopbackServer trickling("127.0.0.86", slowReply, LoopbackServer::Trickle{100, 0});
	LoopbackServer unanswered("127.0.0.87", LoopbackServer::Unanswered());
	LoopbackServer slowBody("127.0.0.88", slowReply, LoopbackServer::Trickle{100, head.size()});
	REQUIRE_LOOPBACK_SERVER(trickling);
	REQUIRE_LOOPBACK_SERVER(unanswered);
	REQUIRE_LOOPBACK_SERVER(slowBody);
	nettest::FakeResolver resolver;
	for (const char* url : {"http://127.0.0.86/list", "http://127.0.0.87/list", "http://127.0.0.88/list",
		"http://games.example.test/list"})
	{
		std::shared_ptr<InstalledGamesReply> record = std::make_shared<InstalledGamesReply>(url, 2000);
		DebugLog log;
		const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
		record->fetch(record);
		// 2 s, with a wide margin for a loaded machine
		EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0) << url;
		EXPECT_TRUE(record->finished()) << url;
		EXPECT_FALSE(record->pending()) << url;
		EXPECT_FALSE(record->ready()) << url;
		EXPECT_EQ(messages(log), "Failed to load possible installed apps\n") << url;
	}
	EXPECT_LT(trickling.sent(), slowReply.size());
	EXPECT_LT(slowBody.sent(), slowReply.size());
	EXPECT_EQ(resolver.asked(), std::vector<std::string>{"games.example.test"});
}

TEST_F(InstalledGames, TheHostMayGoWhileAWorkerWaits)
{
	// The server holds the connection after half a reply; the host is
	// destroyed meanwhile; then the reply completes into the worker's own
	// record, which nothing reads any more.
	LoopbackServer server("127.0.0.60", "HTTP/1.1 200 OK\r\n\r\n{\"ttl\": 1, ", true);
	REQUIRE_LOOPBACK_SERVER(server);
	std::shared_ptr<InstalledGamesReply> record = check("http://127.0.0.60/list");
	ASSERT_TRUE(record);
	ASSERT_TRUE(server.waitForRequest(20));
	destroyHost();
	EXPECT_FALSE(record->finished());
	server.release();
	ASSERT_TRUE(waitFinished(record));
	EXPECT_TRUE(record->ready());
	EXPECT_EQ(std::string(record->text().c_str()), "{\"ttl\": 1, ");
}

TEST_F(InstalledGames, DeterminingUsesTheLauncherOfThisPlatform)
{
	EXPECT_EQ(std::string(m_host->determineInstalledApps(TWO_GAMES).c_str()), "");
	EXPECT_EQ(GameLuaInspector::installedAppsTtl(*m_host), 3600);
	EXPECT_EQ(std::string(m_host->determineInstalledApps("{\"ttl\": 5, \"gameCount\": 1}").c_str()), "");
	EXPECT_EQ(GameLuaInspector::installedAppsTtl(*m_host), 5);
	// a text that does not parse leaves the ttl
	EXPECT_EQ(std::string(m_host->determineInstalledApps("{").c_str()), "");
	EXPECT_EQ(GameLuaInspector::installedAppsTtl(*m_host), 5);
}
