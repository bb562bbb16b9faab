/*
 * Drives the WebView table from Lua scripts and checks both directions: method calls that reach a
 * recording view, and page events that come back as Lua callbacks, answers and log lines. The
 * fixture sets up the view factory, the state and the interface; tests then play the page through
 * impl(), which gives the recorder of the view made at that index. Installation is state of the
 * whole process, so SetUp has to forget the previous one before it builds the interface. Many
 * tests leave a value on the Lua stack first, to prove that native callbacks restore it.
 */
#include "LuaLibsTestUtil.h"
#include "lua/LuaTestUtil.h"
#include "support/framework/FakeOSInterface.h"
#include "support/pf/RecordingWebViewImpl.h"

#include "framework/App.h"
#include "lua/LuaException.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/WebViewLuaInterface.h"
#include "lua/WebViewLuaObserver.h"
#include "pf/WebView.h"
#include "pf/common/WebViewImpl.h"

#include "lauxlib.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using lua::LuaState;
using lua::WebViewLuaInterface;
using lualibstest::global;
using lualibstest::LogCapture;
using luatest::errorOf;
using luatest::run;
using pftest::RecordingWebViewImpl;

namespace {

// Gives the interface an application to store and compare with s_app; no frame is run here, so
// update stays empty.
class TestApp : public framework::App {
public:
  explicit TestApp(framework::OSInterface* os) : App(os) {}
  void update(float, gr::Context*, int) override {}
};

/** The view behind the handle in the global name. */
pf::WebView* viewOf(LuaState& state, const char* name) {
  lua_State* L = state.getState();
  lua_getglobal(L, name);
  // The handle's memory block holds a pointer to the view, hence the double pointer. The type
  // check comes first because lua_touserdata gives null for other values, which must not be
  // dereferenced. After delete the stored pointer itself is null, so the result is null as well.
  pf::WebView* view = lua_type(L, -1) == LUA_TUSERDATA ? *static_cast<pf::WebView**>(lua_touserdata(L, -1)) : nullptr;
  lua_pop(L, 1);
  return view;
}

/**
 * The library installed over recording views that answer loads as the
 * placeholder does. It installs once per process, so each case first has
 * the installation of the cases before it forgotten.
 */
class WebViewLibrary : public ::testing::Test {
protected:
  // Declared first, so it is destroyed last and still listens while the members below go away.
  LogCapture log{"WebView Lua: "};
  frameworktest::FakeOSInterface os;
  TestApp app{&os};
  // Keeps each recorder in made, in the order of creation, and holds a reference to it. A count of
  // 1 in the tests below therefore means that the view has let go of its implementation.
  RecordingWebViewImpl::Install install{true};
  LuaState state;
  // A pointer, so that a test can end the interface early while the state lives on; the reset in
  // TearDown then has nothing left to do.
  std::unique_ptr<WebViewLuaInterface> web;

  void SetUp() override {
    // Must come before the constructor, which otherwise only stores the application and leaves
    // s_instance null.
    WebViewLuaInterface::resetInstallation();
    web.reset(new WebViewLuaInterface(&app, &state));
    ASSERT_EQ(web.get(), WebViewLuaInterface::s_instance);
  }

  void TearDown() override { web.reset(); }

  // at() throws for an index without a view, so a script that made too few views fails the test
  // instead of reading past the end.
  RecordingWebViewImpl* impl(size_t i = 0) { return install.made.at(i).ptr(); }

  // Joins the recorded calls into one text such as "setObserver;show();", so one comparison covers
  // both their order and the absence of extra calls.
  std::string calls(size_t i = 0) {
    std::string t;
    for (const std::string& c : impl(i)->calls)
      t += c + ";";
    return t;
  }
};

TEST(WebViewLibraryNotSupported, DefinesNothingButStoresTheApp) {
  ASSERT_FALSE(pf::WebView::isWebViewSupported());
  frameworktest::FakeOSInterface os;
  TestApp app(&os);
  LuaState state;
  WebViewLuaInterface web(&app, &state);
  EXPECT_EQ(&app, WebViewLuaInterface::s_app);
  EXPECT_EQ(nullptr, WebViewLuaInterface::s_instance);
  EXPECT_TRUE(state.globals()->isNil("WebView"));
  lua_State* L = state.getState();
  // The metatable would be in the registry, out of reach of scripts, so it is looked up through
  // the C API; an unknown name pushes nil, which still has to be popped.
  luaL_getmetatable(L, "dunor.webview");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
}

TEST_F(WebViewLibrary, InstallsTheTableTheConstantsAndTheHandleMetatable) {
  EXPECT_STREQ("WebView", WebViewLuaInterface::s_tableName);
  EXPECT_STREQ("dunor.webview", WebViewLuaInterface::s_metaTableName);
  EXPECT_EQ(&app, WebViewLuaInterface::s_app);
  // The constants are strings of digits: type() says string while the values read 0, 1 and 2. The
  // metatable is its own __index, which is how v:show() finds its function.
  run(state, "t = {type(WebView.new), type(WebView.DONT_LOAD_PAGE), WebView.DONT_LOAD_PAGE,"
             " WebView.LOAD_PAGE_INTO_WEBVIEW, WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER}\n"
             "text = table.concat(t, ' ')\n"
             "local mt = getmetatable(WebView.new(0, 0, 1, 1))\n"
             "selfIndex = mt.__index == mt and type(mt.show) == 'function' and type(mt.delete) == 'function'\n");
  EXPECT_EQ("function string 0 1 2", global(state, "text"));
  EXPECT_TRUE(state.globals()->getBoolean("selfIndex"));
  lua_State* L = state.getState();
  luaL_getmetatable(L, "dunor.webview");
  EXPECT_TRUE(lua_istable(L, -1));
  lua_pop(L, 1);
}

TEST_F(WebViewLibrary, InstallsOncePerProcess) {
  LuaState other;
  {
    // Another interface stores its application but installs nothing.
    frameworktest::FakeOSInterface otherOs;
    TestApp otherApp(&otherOs);
    WebViewLuaInterface second(&otherApp, &other);
    // The application is overwritten by the later interface although the installed instance stays
    // the first one.
    EXPECT_EQ(&otherApp, WebViewLuaInterface::s_app);
    EXPECT_EQ(web.get(), WebViewLuaInterface::s_instance);
    EXPECT_TRUE(other.globals()->isNil("WebView"));
  }
  // Its destruction leaves the installed interface in place.
  EXPECT_EQ(web.get(), WebViewLuaInterface::s_instance);
  web.reset();
  EXPECT_EQ(nullptr, WebViewLuaInterface::s_instance);
  // Not even after the first one is gone.
  WebViewLuaInterface third(&app, &other);
  // The instance is gone, but the process still remembers that one was installed, so third gets no
  // table; only resetInstallation() clears that memory.
  EXPECT_EQ(nullptr, WebViewLuaInterface::s_instance);
  EXPECT_TRUE(other.globals()->isNil("WebView"));
}

TEST_F(WebViewLibrary, ResetForgetsTheInstallationOnlyWhenNoneIsInstalled) {
  LuaState other;
  // While an interface is installed, nothing is forgotten.
  WebViewLuaInterface::resetInstallation();
  {
    // Acts as the probe: had the reset above taken effect, this interface would have installed its
    // table into other.
    WebViewLuaInterface second(&app, &other);
    EXPECT_EQ(web.get(), WebViewLuaInterface::s_instance);
    EXPECT_TRUE(other.globals()->isNil("WebView"));
  }
  web.reset();
  // With web destroyed nothing is installed any more, so this time the reset works and third can
  // install.
  WebViewLuaInterface::resetInstallation();
  WebViewLuaInterface third(&app, &other);
  EXPECT_EQ(&third, WebViewLuaInterface::s_instance);
  run(other, "v = WebView.new(0, 0, 1, 1); v:show()");
  // The view factory is shared by all states, so the view made from other is the first one in the
  // list.
  EXPECT_EQ("setObserver;show();", calls());
}

TEST_F(WebViewLibrary, EveryMethodReachesTheView) {
  run(state, "v = WebView.new(10.9, -20.9, 300, 200)\n"
             "v:show(); v:hide()\n"
             "v:loadPage('http://127.0.0.1/a'); v:loadLocalPage('page.html'); v:reloadPage()\n"
             "js = v:executeJavaScript('1 + 1')\n"
             "v:asyncExecuteJavaScript('go()')\n");
  ASSERT_EQ(1u, install.made.size());
  // Fractions are cut toward zero: 10.9 becomes 10 and -20.9 becomes -20, where rounding down
  // would give -21.
  EXPECT_EQ(10, impl()->x);
  EXPECT_EQ(-20, impl()->y);
  EXPECT_EQ(300, impl()->width);
  EXPECT_EQ(200, impl()->height);
  EXPECT_EQ("setObserver;show();hide();loadUrl(http://127.0.0.1/a);loadLocalUrl(page.html);reload();"
            "executeJavaScript(1 + 1);asyncExecuteJavaScript(go());",
            calls());
  // The recorder was given no script result, which a script sees as an empty string.
  EXPECT_EQ("", global(state, "js"));
  // The observer registered on the implementation must lead back to the view in the handle, since
  // page events start from there.
  EXPECT_EQ(viewOf(state, "v"), impl()->getObserver()->webView());
  EXPECT_EQ("", log.text);
}

TEST_F(WebViewLibrary, OverThePlaceholderLoadsFailAtOnceAndScriptsGiveNothing) {
  // Replaces the factory of the fixture, so the view made below has the plain implementation and
  // its effects are read from Lua globals.
  pf::WebView::setImplFactory(
      [](int x, int y, int w, int h) -> pf::WebViewImpl* { return new pf::WebViewImpl(x, y, w, h); });
  run(state, "v = WebView.new(0, 0, 10, 10)\n"
             "events = ''\n"
             "v:setOnPageLoadedCallback(function(h, ok, url)\n"
             "  events = events .. tostring(rawequal(h, v)) .. ' ' .. tostring(ok) .. ' [' .. url .. '] '\n"
             "end)\n"
             "v:loadPage('http://127.0.0.1/'); events = events .. '| '\n"
             "v:loadLocalPage('a.html'); v:reloadPage()\n"
             "v:show(); v:hide(); v:asyncExecuteJavaScript('x()')\n"
             "js = v:executeJavaScript('document.title')\n");
  // One callback stands before the bar, from loadPage, and two after it, from loadLocalPage and
  // reloadPage. Each reports failure with an empty address, and show, hide and the asynchronous
  // script add none.
  EXPECT_EQ("true false [] | true false [] true false [] ", global(state, "events"));
  EXPECT_EQ("", global(state, "js"));
  // global() gives an empty text for nil too, so the raw type shows that a real string came back.
  lua_getglobal(state.getState(), "js");
  EXPECT_EQ(LUA_TSTRING, lua_type(state.getState(), -1));
  lua_pop(state.getState(), 1);
}

TEST_F(WebViewLibrary, LoadPageCallsThePageLoadedCallbackBeforeItReturns) {
  run(state, "v = WebView.new(0, 0, 10, 10)\n"
             "order = ''\n"
             "v:setOnPageLoadedCallback(function(h, ok, url, extra)\n"
             "  order = order .. 'callback '\n"
             "  same = rawequal(h, v); success = ok; where = url; more = extra\n"
             "end)\n"
             "v:loadPage('http://127.0.0.1/')\n"
             "order = order .. 'returned'\n");
  // Had the callback been put off until later, the text would read only "returned" here.
  EXPECT_EQ("callback returned", global(state, "order"));
  EXPECT_TRUE(state.globals()->getBoolean("same"));
  // A nil could read as false below, so the value is first shown to be a boolean; the same goes
  // for the string check on where.
  EXPECT_TRUE(state.globals()->isBoolean("success"));
  EXPECT_FALSE(state.globals()->getBoolean("success"));
  EXPECT_TRUE(state.globals()->isString("where"));
  EXPECT_EQ("", global(state, "where"));
  EXPECT_TRUE(state.globals()->isNil("more"));
}

TEST_F(WebViewLibrary, ExecuteJavaScriptGivesTheResultText) {
  // The view has to exist before its recorder can be given a result, hence two scripts.
  run(state, "v = WebView.new(0, 0, 10, 10)");
  impl()->hasScriptResult = true;
  // The explicit length carries the zero byte in the middle; as a plain C string the text would
  // end after "ti".
  impl()->scriptResult = std::string("ti\0tle", 6);
  run(state, "js = v:executeJavaScript('document.title')");
  EXPECT_EQ(std::string("ti\0tle", 6), global(state, "js"));
}

TEST_F(WebViewLibrary, PageLoadedCallbackErrorsAreLoggedAndTheStackKept) {
  run(state, "v = WebView.new(0, 0, 10, 10)\n"
             "v:setOnPageLoadedCallback(function() error('no page') end)\n");
  lua_State* L = state.getState();
  // This value must survive the callbacks: a handler that pops too much or leaves something behind
  // changes the top compared below.
  lua_pushstring(L, "below");
  const int top = lua_gettop(L);
  // Called from native code with no Lua call around it, so an error that left the callback would
  // find no pcall to stop it.
  impl()->finishLoad(true, "http://127.0.0.1/");
  EXPECT_EQ(top, lua_gettop(L));
  EXPECT_EQ("WebView Lua: no page\n", log.take());
  // A load without a callback reaches nobody.
  run(state, "v:setOnPageLoadedCallback(false)");
  // The false set above removed the callback, so this load neither logs nor moves the stack.
  impl()->finishLoad(true, "http://127.0.0.1/");
  EXPECT_EQ(top, lua_gettop(L));
  EXPECT_EQ("", log.take());
  lua_pop(L, 1);
}

TEST_F(WebViewLibrary, LinkClickAnswers) {
  struct Case {
    const char* callback; // Lua expression; null: no callback
    int expected;
    // Null leaves the wording open and asks only for the prefix, as for the runtime's own message
    // about indexing nil.
    const char* logged;
  };
  // Answers are read as whole numbers: '1' gives 1 and 2.75 gives 2. Outside 0 to 2, as with 7, -1
  // or 3e9, which is also too large for a 32-bit int, the result falls back to 1 with a log line.
  // An error in the callback gives 1 and logs its text, where '%s%n' must come out as written and
  // not act as a format. Without a callback the result is 1 and nothing is logged.
  const Case cases[] = {
      {nullptr, 1, ""},
      {"function() return WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER end", 2, ""},
      {"function() return WebView.DONT_LOAD_PAGE end", 0, ""},
      {"function() return '1' end", 1, ""},
      {"function() return 0 end", 0, ""},
      {"function() return 2.75 end", 2, ""},
      {"function() return 7 end", 1, "WebView Lua: unknown return code from onLinkClicked()\n"},
      {"function() return -1 end", 1, "WebView Lua: unknown return code from onLinkClicked()\n"},
      {"function() return 3e9 end", 1, "WebView Lua: unknown return code from onLinkClicked()\n"},
      // No value or a non-number reads as 0: the page stays.
      {"function() return nil end", 0, ""},
      {"function() end", 0, ""},
      {"function() return 'later' end", 0, ""},
      {"function() return {} end", 0, ""},
      {"function() error('link failed') end", 1, "WebView Lua: link failed\n"},
      {"function() error({}) end", 1, "WebView Lua: (error object is a table value)\n"},
      {"function() error('%s%n') end", 1, "WebView Lua: %s%n\n"},
      {"function() local t = nil; return t.x end", 1, nullptr},
  };
  run(state, "v = WebView.new(0, 0, 10, 10)");
  lua_State* L = state.getState();
  lua_pushnumber(L, 42);
  const int top = lua_gettop(L);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callback ? c.callback : "no callback");
    // The rows share one view, so each replaces the callback of the row before; nil takes it away.
    std::string script = std::string("v:setOnLinkClickedCallback(") + (c.callback ? c.callback : "nil") + ")";
    run(state, script.c_str());
    // Drops whatever was logged up to here, so that the text taken after the click belongs to the
    // click alone.
    log.take();
    EXPECT_EQ(c.expected, impl()->clickLink("http://127.0.0.1/next"));
    EXPECT_EQ(top, lua_gettop(L));
    std::string logged = log.take();
    if (c.logged)
      EXPECT_EQ(c.logged, logged);
    else
      EXPECT_EQ(0u, logged.find("WebView Lua: ")) << logged;
  }
  lua_pop(L, 1);
}

TEST_F(WebViewLibrary, LinkClickCallbackGetsTheHandleAndTheFirst150BytesOfTheUrl) {
  run(state, "v = WebView.new(0, 0, 10, 10)\n"
             "v:setOnLinkClickedCallback(function(h, url) same = rawequal(h, v); got = url; return 1 end)\n");
  std::string url = "http://127.0.0.1/";
  // Grows from 17 bytes in steps of ten to 207; the resize then cuts it to 200, well over the 150
  // that are passed on.
  while (url.size() < 200)
    url += "abcdefghij";
  url.resize(200);
  EXPECT_EQ(1, impl()->clickLink(url));
  EXPECT_TRUE(state.globals()->getBoolean("same"));
  EXPECT_EQ(url.substr(0, 150), global(state, "got"));
  // A short address after the long one must arrive whole, with nothing left over from the earlier
  // call.
  EXPECT_EQ(1, impl()->clickLink("http://127.0.0.1/x"));
  EXPECT_EQ("http://127.0.0.1/x", global(state, "got"));
}

TEST_F(WebViewLibrary, PageCallsReachTheAllowedNamespace) {
  // rec builds functions that write their name and the type and value of each argument into trace.
  // select('#') counts the arguments, so a nil among them would show up too.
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
             "game = {ui = {showScore = rec('showScore'), f = rec('f')}, n = 5}\n"
             "v = WebView.new(0, 0, 10, 10)\n");
  // Not allowed yet: nothing.
  impl()->callFromPage("showScore(1)");
  EXPECT_EQ("", global(state, "trace"));

  run(state, "v:allowCallsFromJavaScript('game.ui')");
  // The name is looked up inside game.ui, so the page writes showScore without the path.
  impl()->callFromPage("showScore(12, 'abc')");
  impl()->callFromPage("f()");
  EXPECT_EQ("showScore(number:12,string:abc,) f() ", global(state, "trace"));
  EXPECT_EQ("", log.take());
}

TEST_F(WebViewLibrary, HandleChecks) {
  // res[0] is a userdata without the web-view metatable, so a check for the type userdata alone
  // would wrongly take it for a handle.
  lua::LuaObject native(&state);
  state.globals()->setTable("res", &native);
  // try turns an error into its message, so one script can collect all the failures.
  run(state, "v = WebView.new(0, 0, 10, 10)\n"
             "function try(f, ...) local ok, msg = pcall(f, ...); return ok and 'ok' or msg end\n"
             "lightUserData = try(v.show, res[0])\n"
             "asTable = try(v.show, {})\n"
             "none = try(v.show)\n"
             "badNew = try(WebView.new, 'x', 0, 0, 0)\n"
             "badUrl = try(v.loadPage, v, {})\n"
             "badNamespace = try(v.allowCallsFromJavaScript, v)\n");
  EXPECT_NE(std::string::npos, global(state, "lightUserData").find("dunor.webview expected, got userdata"))
      << global(state, "lightUserData");
  EXPECT_NE(std::string::npos, global(state, "asTable").find("dunor.webview expected, got table"));
  EXPECT_NE(std::string::npos, global(state, "none").find("dunor.webview expected, got no value"));
  EXPECT_NE(std::string::npos, global(state, "badNew").find("bad argument #1"));
  EXPECT_NE(std::string::npos, global(state, "badUrl").find("bad argument"));
  EXPECT_NE(std::string::npos, global(state, "badNamespace").find("bad argument"));
  // The bad arguments are refused before a view is touched or made: only the call from the
  // creation of v is recorded, and the failed WebView.new left no second view.
  EXPECT_EQ("setObserver;", calls());
  EXPECT_EQ(1u, install.made.size());
}

TEST_F(WebViewLibrary, DeleteEndsTheViewAndItsHandle) {
  // The functions are taken as v.show and v.delete after the deletion, which works because the
  // handle keeps its metatable; only the view behind it is gone.
  run(state, "v = WebView.new(0, 0, 10, 10)\n"
             "v:setOnPageLoadedCallback(function() loaded = true end)\n"
             "v:delete()\n"
             "function try(f, ...) local ok, msg = pcall(f, ...); return ok and 'ok' or msg end\n"
             "afterDelete = try(v.show, v)\n"
             "deleteTwice = try(v.delete, v)\n");
  EXPECT_NE(std::string::npos, global(state, "afterDelete").find("the web view has been deleted"))
      << global(state, "afterDelete");
  EXPECT_NE(std::string::npos, global(state, "deleteTwice").find("the web view has been deleted"));
  // The view is gone (only the install holds its implementation) and
  // nothing reaches the scripts from it any more.
  EXPECT_EQ(1, impl()->references());
  // With the observer detached, the load finished below has nobody to report to, and loaded stays
  // nil.
  EXPECT_EQ(nullptr, impl()->getObserver());
  EXPECT_EQ(viewOf(state, "v"), nullptr);
  impl()->finishLoad(true, "x");
  EXPECT_TRUE(state.globals()->isNil("loaded"));
  // The second setObserver is the one that detaches; the refused show() is not in the list.
  EXPECT_EQ("setObserver;setObserver;", calls());
  // Unprotected, the use after delete reaches native code as a Lua error.
  EXPECT_NE(std::string::npos, errorOf(state, "v:hide()").find("the web view has been deleted"));
}

TEST_F(WebViewLibrary, DeleteInsideItsOwnCallback) {
  // The handle is deleted while its own view is still calling, so the native side must get through
  // the rest of the callback without the view. pcall's first result, false, lands in after.
  run(state, "v = WebView.new(0, 0, 10, 10)\n"
             "v:setOnPageLoadedCallback(function(h) h:delete(); after = pcall(h.show, h) end)\n"
             "v:loadPage('http://127.0.0.1/')\n"
             "w = WebView.new(0, 0, 10, 10)\n"
             "w:setOnLinkClickedCallback(function(h) h:delete(); return 2 end)\n");
  EXPECT_FALSE(state.globals()->getBoolean("after"));
  // Shows that the callback ran at all, since a nil could pass the check above.
  EXPECT_TRUE(state.globals()->isBoolean("after"));
  EXPECT_EQ(1, impl(0)->references());
  // The answer 2 still counts although the view was deleted before the function returned it.
  EXPECT_EQ(2, impl(1)->clickLink("http://127.0.0.1/"));
  EXPECT_EQ(1, impl(1)->references());
  // Now nobody observes the view, so the click gets the default 1 and logs nothing.
  EXPECT_EQ(1, impl(1)->clickLink("http://127.0.0.1/"));
  EXPECT_EQ("", log.text);
}

TEST_F(WebViewLibrary, ReplacedAndClearedCallbacksAreReleased) {
  // The weak table does not keep its functions alive, so after a collection only those still held
  // by the library are left in it.
  run(state, "weak = setmetatable({}, {__mode = 'v'})\n"
             "v = WebView.new(0, 0, 10, 10)\n"
             "local function keep(i, f) weak[i] = f; return f end\n"
             "v:setOnPageLoadedCallback(keep(1, function() end))\n"
             "v:setOnPageLoadedCallback(keep(2, function() end))\n"
             "v:setOnLinkClickedCallback(keep(3, function() end))\n"
             "v:setOnLinkClickedCallback('not a function')\n"
             "v:setOnPageLoadedCallback(keep(4, function() end))\n"
             "w = WebView.new(0, 0, 10, 10)\n"
             "w:setOnPageLoadedCallback(keep(5, function() end))\n"
             "w:setOnLinkClickedCallback(keep(6, function() end))\n");
  // Collects in a chunk of its own, where no leftover temporary of the first can hold a function.
  // Functions 1 and 2 were replaced and 3 was cleared by a value that is no function, which leaves
  // "---456".
  run(state, "collectgarbage('collect')\n"
             "alive = ''\n"
             "for i = 1, 6 do alive = alive .. (weak[i] and i or '-') end\n");
  EXPECT_EQ("---456", global(state, "alive"));
  // Deleting w must release both of its callbacks, 5 and 6, and leave 4, which belongs to v.
  run(state, "w:delete(); w = nil\n"
             "collectgarbage('collect')\n"
             "alive = ''\n"
             "for i = 1, 6 do alive = alive .. (weak[i] and i or '-') end\n");
  EXPECT_EQ("---4--", global(state, "alive"));
}

TEST_F(WebViewLibrary, DestroyingTheInterfaceEndsTheLiveViews) {
  run(state, "v = WebView.new(0, 0, 10, 10)\n"
             "v:setOnPageLoadedCallback(function() loaded = true end)\n"
             "w = WebView.new(0, 0, 10, 10)\n"
             "w:delete()\n");
  // Ends the interface while the state lives on, with one live view, v, and one already deleted,
  // w.
  web.reset();
  EXPECT_EQ(nullptr, WebViewLuaInterface::s_instance);
  // Both views must be left with the reference of install alone: v is released now, and w must not
  // be released a second time.
  for (size_t i = 0; i < install.made.size(); ++i) {
    EXPECT_EQ(1, impl(i)->references());
    EXPECT_EQ(nullptr, impl(i)->getObserver());
  }
  // v still had a callback when the interface went, so this would set loaded if any link to the
  // scripts were left.
  impl(0)->finishLoad(true, "x");
  EXPECT_TRUE(state.globals()->isNil("loaded"));
  // The scripts' table outlives the library: its functions now fail cleanly.
  EXPECT_NE(std::string::npos, errorOf(state, "v:show()").find("the web-view library has been closed"));
  EXPECT_NE(std::string::npos, errorOf(state, "WebView.new(0, 0, 1, 1)").find("the web-view library has been closed"));
}

TEST_F(WebViewLibrary, MethodsWorkFromCoroutines) {
  // Inside the coroutine the functions run on another lua_State than the main one. w is made there
  // and used from the main thread while the coroutine is still suspended at its yield.
  run(state, "v = WebView.new(0, 0, 10, 10)\n"
             "coroutine.wrap(function() v:show(); w = WebView.new(1, 2, 3, 4); coroutine.yield() end)()\n"
             "w:hide()\n");
  EXPECT_EQ("setObserver;show();", calls(0));
  EXPECT_EQ("setObserver;hide();", calls(1));
}

} // namespace
