/*
 * Runs Lua scripts against the RevudEvents table and compares what arrives at a recording
 * implementation with the expected text. The fixture chains a script state, the recorder, a
 * RevudEvents object over it and the Lua interface, so a script line passes through all of them
 * before the recorder's list is read. The last test does without the recorder and hangs the table
 * into a parent table instead of the globals.
 */
#include "lua/LuaTestUtil.h"
#include "support/pf/RecordingRevudEventsImpl.h"

#include "RevudEvents/RevudEvents.h"
#include "RevudEvents/lua/RevudEventsLuaInterface.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using lua::LuaState;
using luatest::run;
using pftest::RecordingRevudEventsImpl;

namespace {

class RevudEventsLibrary : public ::testing::Test {
protected:
  // Declaration order matters: library is built last, from the globals of state and from events,
  // and is destroyed first.
  LuaState state;
  RecordingRevudEventsImpl* impl = new RecordingRevudEventsImpl;
  RevudEvents events{impl};
  RevudEventsLuaInterface library{*state.globals(), events};
};

TEST_F(RevudEventsLibrary, LogEventPassesOnlyStringEntries) {
  struct Case {
    const char* script;
    const char* expected;
  };
  // A pair is passed on only when key and value are both strings: '7' = '8' stays, while the keys
  // 1, 2.5 and true and the table, boolean and number values drop out. A numeric event name turns
  // into text, but nil, true or a table gives an empty name.
  const Case cases[] = {
      {"RevudEvents.logEvent('won', {stars = '3', score = 1000})", "logEvent(won, stars=3)"},
      {"RevudEvents.logEvent('started')", "logEvent(started, )"},
      {"RevudEvents.logEvent('started', 'not a table')", "logEvent(started, )"},
      {"RevudEvents.logEvent(nil, {a = 'b'})", "logEvent(, a=b)"},
      {"RevudEvents.logEvent()", "logEvent(, )"},
      {"RevudEvents.logEvent(12)", "logEvent(12, )"},
      {"RevudEvents.logEvent(1.5)", "logEvent(1.5, )"},
      {"RevudEvents.logEvent(true)", "logEvent(, )"},
      {"RevudEvents.logEvent({})", "logEvent(, )"},
      {"RevudEvents.logEvent('e', {[1] = 'x', [2.5] = 'y', [true] = 'z', t = {}, b = false, n = 1, k = 'v', ['7'] = '8'})",
       "logEvent(e, 7=8 k=v)"},
  };
  for (const Case& c : cases) {
    // The rows share one recorder, so without this the second row would find two calls.
    impl->calls.clear();
    run(state, c.script);
    EXPECT_EQ(std::vector<std::string>{c.expected}, impl->calls) << c.script;
  }
}

TEST_F(RevudEventsLibrary, LogEventWalksLargeTablesAndKeepsTheArguments) {
  // The table mixes 300 string pairs with 300 number pairs: only the first half may be logged, yet
  // all 600 must still be there afterwards.
  run(state, "local p = {}\n"
             "for i = 1, 300 do p['k' .. i] = 'v' .. i; p[i] = i end\n"
             "name = 42\n"
             "RevudEvents.logEvent(name, p)\n"
             "nameType = type(name)\n"
             "count = 0\n"
             "for k, v in pairs(p) do count = count + 1 end\n");
  ASSERT_EQ(1u, impl->calls.size());
  const std::string& logged = impl->calls[0];
  EXPECT_EQ(0u, logged.find("logEvent(42, "));
  EXPECT_EQ(300, std::count(logged.begin(), logged.end(), '='));
  // The trailing space keeps k1=v1 from being found in a longer pair; it also means the pair is
  // not the last one, which a bracket follows.
  EXPECT_NE(std::string::npos, logged.find(" k1=v1 "));
  EXPECT_NE(std::string::npos, logged.find(" k300=v300 "));
  EXPECT_EQ(std::string("number"), state.globals()->getString("nameType").c_str());
  EXPECT_EQ(600.0f, state.globals()->getNumber("count"));
}

TEST_F(RevudEventsLibrary, SessionNativesForwardOnceEach) {
  run(state, "RevudEvents.startSession(); RevudEvents.flushEvents(); RevudEvents.endSession()");
  EXPECT_EQ((std::vector<std::string>{"startSession()", "flushEvents()", "endSession()"}), impl->calls);
}

TEST_F(RevudEventsLibrary, AnonymousIdComesFromTheImplementation) {
  impl->anonymousId = "a-1";
  run(state, "id = RevudEvents.getRevudAnonymousId()");
  EXPECT_EQ(std::string("a-1"), state.globals()->getString("id").c_str());
}

TEST(RevudEventsLibraryPlaceholder, AnonymousIdIsEmptyAndTheTableGoesIntoTheChosenParent) {
  LuaState state;
  RevudEvents events("game", RevudEvents::Parameters(), false);
  lua::LuaTable parent(&state);
  state.globals()->setTable("host", &parent);
  RevudEventsLuaInterface library(parent, events);
  EXPECT_TRUE(state.globals()->isNil("RevudEvents"));
  run(state, "id = host.RevudEvents.getRevudAnonymousId()\n"
             "host.RevudEvents.logEvent('x', {a = 'b'}); host.RevudEvents.startSession()\n"
             "same = host.RevudEvents.this == host.RevudEvents\n");
  // getString gives an empty text for nil too, so the type is checked before the length.
  EXPECT_TRUE(state.globals()->isString("id"));
  EXPECT_EQ(0, state.globals()->getString("id").length());
  EXPECT_TRUE(state.globals()->getBoolean("same"));
}

} // namespace
