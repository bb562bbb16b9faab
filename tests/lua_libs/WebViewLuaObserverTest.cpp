/*
 * Tests how a call text from a web page becomes a Lua call, first the parser alone and then the
 * way through an observer into a state. PageCalls builds a view over a recording implementation,
 * registers an observer on it and fills the state with functions that write their arguments into
 * trace. call() plays the page; tests then read trace for what was called and the log for what
 * failed. A namespace has to be allowed before any call gets through.
 */
#include "LuaLibsTestUtil.h"
#include "lua/LuaTestUtil.h"
#include "support/pf/RecordingWebViewImpl.h"

#include "lua/LuaState.h"
#include "lua/WebViewLuaObserver.h"
#include "pf/WebView.h"

#include <gtest/gtest.h>

#include <string>

using lua::LuaState;
using lua::WebViewLuaObserver;
using lualibstest::global;
using lualibstest::LogCapture;
using luatest::run;
using pftest::RecordingWebViewImpl;

namespace {

/** "name|n:12|s:abc" for a valid call, "invalid" otherwise. */
std::string describe(const WebViewLuaObserver::Call& call) {
  if (!call.valid)
    return "invalid";
  std::string t(call.name.c_str(), static_cast<size_t>(call.name.length()));
  // The mark n stands for an argument without an opening quote, whether or not it reads as a
  // number: f(abc') gives n:abc.
  for (int i = 0; i < call.arguments.size(); ++i)
    t += std::string(call.isNumber[i] ? "|n:" : "|s:") +
         std::string(call.arguments[i].c_str(), static_cast<size_t>(call.arguments[i].length()));
  return t;
}

TEST(WebViewLuaObserverParseCall, Cases) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The first closing bracket must be the last character, even inside quotes: f('a)b') and f((1))
  // fail, while f(() passes with the argument "(". Commas split inside quotes too, so f('a,b')
  // gives 'a and b', where the opening quote makes the first a string and the second counts as a
  // number. A quote at either end is dropped without needing a partner, and spaces around the name
  // stay.
  const Case cases[] = {
      {"showScore(12, 'abc')", "showScore|n:12|s:abc"},
      {"f()", "f"},
      {"f(x", "invalid"},
      {"f(x)y", "invalid"},
      {"(1)", "invalid"},
      {"", "invalid"},
      {"f", "invalid"},
      {"f)(", "invalid"},
      {"f((1))", "invalid"},
      {"f('a)b')", "invalid"},
      {"f(\"a\", 'b\", c')", "f|s:a|s:b|n:c"},
      {"f( 1.5e3 ,\t-2\n)", "f|n:1.5e3|n:-2"},
      {"f(,)", "f|n:|n:"},
      // The empty-call rule looks at the text before trimming.
      {"f( )", "f|n:"},
      {"f('')", "f|s:"},
      {"f(')", "f|s:"},
      {"f(\")", "f|s:"},
      {"f(abc')", "f|n:abc"},
      {"f('a,b')", "f|s:a|n:b"},
      {"a.b(1)", "a.b|n:1"},
      {" f (1)", " f |n:1"},
      {"f(()", "f|n:("},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, describe(WebViewLuaObserver::parseCall(c.text))) << "call text: " << c.text;
}

/** An observer with its view on a fresh state, as the web-view library makes them. */
class PageCalls : public ::testing::Test {
protected:
  LogCapture log{"WebView Lua: "};
  LuaState state;
  RecordingWebViewImpl* impl = new RecordingWebViewImpl;
  WebViewLuaObserver* observer = nullptr;

  void SetUp() override {
    run(state, "trace = ''\n"
               "local function rec(name)\n"
               "  return function(...)\n"
               "    trace = trace .. name .. '('\n"
               "    for i = 1, select('#', ...) do\n"
               "      local a = select(i, ...)\n"
               "      trace = trace .. type(a) .. ':' .. tostring(a) .. ','\n"
               "    end\n"
               "    trace = trace .. ') '\n"
               "  end\n"
               "end\n"
               "game = {ui = {showScore = rec('showScore'), f = rec('f'), n = 3,\n"
               "  fail = function() error('%s%n') end}, n = 5}\n");
    observer = new WebViewLuaObserver(new pf::WebView(impl), &state);
    // Without this the implementation knows no observer and the calls from the page would go
    // nowhere.
    observer->view()->setObserver(observer);
  }

  // The observer is ended through close() and not by delete, and this runs while state, a member
  // of the fixture, still exists.
  void TearDown() override { observer->close(); }

  /** The page's call; checks that the stack is left as it was. */
  void call(const char* text) {
    lua_State* L = state.getState();
    lua_pushstring(L, "below");
    const int top = lua_gettop(L);
    impl->callFromPage(text);
    EXPECT_EQ(top, lua_gettop(L)) << text;
    lua_pop(L, 1);
  }
};

TEST_F(PageCalls, WithoutAnAllowedNamespaceNothingIsCalled) {
  call("showScore(1)");
  EXPECT_EQ("", global(state, "trace"));
  EXPECT_EQ("", log.text);
}

TEST_F(PageCalls, CallsTheFunctionOfTheNamespaceWithItsArguments) {
  observer->setAllowedNamespace("game.ui");
  call("showScore(12, 'abc')");
  call("f()");
  // Unquoted arguments become numbers: 0x10 gives 16, 1e40 is beyond the range of a float and
  // gives infinity, and junk gives 0. Quoted ones stay strings, even when empty.
  call("f( 0x10 , \"two words\", 1e40, -1e40, junk, '' )");
  EXPECT_EQ("showScore(number:12,string:abc,) f() f(number:16,string:two words,number:inf,number:-inf,number:0,string:,) ",
            global(state, "trace"));
  EXPECT_EQ("", log.text);
}

TEST_F(PageCalls, InvalidCallsDoNothing) {
  observer->setAllowedNamespace("game.ui");
  for (const char* text : {"f(x", "f(x)y", "(1)", ""})
    call(text);
  EXPECT_EQ("", global(state, "trace"));
  EXPECT_EQ("", log.text);
}

TEST_F(PageCalls, EmptyNamespacePartsAreSkipped) {
  // Splitting at the dots gives an empty part, game, an empty part, ui and an empty part; without
  // the empty ones this is game.ui.
  observer->setAllowedNamespace(".game..ui.");
  call("f(1)");
  EXPECT_EQ("f(number:1,) ", global(state, "trace"));
}

TEST_F(PageCalls, MissingOrNonTableNamespacesAreLogged) {
  struct Case {
    const char* ns;
    const char* logged;
  };
  // The walk stops at the first part that is no table and names it: in game.ui.n.x that is n, the
  // number 3, and x is not reached. The text ".." has no part left at all and gets its own
  // message.
  const Case cases[] = {
      {"game.nope", "WebView Lua: 'nope' of namespace 'game.nope' is not a table\n"},
      {"game.n", "WebView Lua: 'n' of namespace 'game.n' is not a table\n"},
      {"nothing", "WebView Lua: 'nothing' of namespace 'nothing' is not a table\n"},
      {"game.ui.n.x", "WebView Lua: 'n' of namespace 'game.ui.n.x' is not a table\n"},
      {"..", "WebView Lua: namespace '..' names no table\n"},
  };
  for (const Case& c : cases) {
    observer->setAllowedNamespace(c.ns);
    call("f(1)");
    EXPECT_EQ(c.logged, log.take()) << c.ns;
  }
  EXPECT_EQ("", global(state, "trace"));
}

TEST_F(PageCalls, FailuresAreLoggedWithTheirTextUnchanged) {
  observer->setAllowedNamespace("game.ui");
  // The error text is made of format marks, so it would come out changed if it were used as a
  // format.
  call("fail()");
  EXPECT_EQ("WebView Lua: %s%n\n", log.take());
  // Only the start is compared, as the runtime may add more words after it.
  call("missing(1)");
  EXPECT_EQ(0u, log.take().find("WebView Lua: attempt to call a nil value"));
  call("n()");
  EXPECT_EQ(0u, log.take().find("WebView Lua: attempt to call a number value"));
}

TEST_F(PageCalls, MetamethodErrorsOfTheLookupStayInside) {
  // Reading guarded.ui runs this __index function, so the error arises while the namespace is
  // looked up, before any function is called; the lookup therefore needs protection as well.
  run(state, "guarded = setmetatable({}, {__index = function(t, k) error('no field ' .. k) end})");
  observer->setAllowedNamespace("guarded.ui");
  call("f(1)");
  EXPECT_EQ("WebView Lua: no field ui\n", log.take());
}

TEST_F(PageCalls, ThousandsOfArgumentsAreRefusedCleanly) {
  observer->setAllowedNamespace("game.ui");
  std::string text = "f(";
  // Makes 20001 arguments with the one added after the loop; the call must be refused as a whole,
  // so trace stays empty.
  for (int i = 0; i < 20000; ++i)
    text += "1,";
  text += "1)";
  call(text.c_str());
  EXPECT_EQ("", global(state, "trace"));
  EXPECT_NE(std::string::npos, log.take().find("too many arguments"));
  // A few hundred still go through.
  text = "f(";
  // These 301 arguments are far more than the 20 free stack slots Lua promises a C function, so
  // they pass only if the stack is grown for them.
  for (int i = 0; i < 300; ++i)
    text += "1,";
  text += "1)";
  call(text.c_str());
  EXPECT_EQ(0u, global(state, "trace").find("f(number:1,number:1,"));
}

} // namespace
