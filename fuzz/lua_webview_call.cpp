// Call texts that a web page sends to the scripts, on arbitrary bytes (zero
// bytes included): taken apart by parseCall and delivered by the observer to
// a namespace that holds a recording function and a number field. Every
// input must end in a call, a log line or nothing, never in a crash, and
// leave the Lua stack as it was; the parsed pieces must be consistent.
#include "lang/String.h"
#include "lua/LuaState.h"
#include "lua/WebViewLuaObserver.h"
#include "pf/WebView.h"
#include "pf/common/WebViewImpl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char* const SETUP = "count = 0\n"
                          "local function rec(...)\n"
                          "  local n = select('#', ...)\n"
                          "  for i = 1, n do\n"
                          "    local t = type(select(i, ...))\n"
                          "    if t ~= 'number' and t ~= 'string' then error('bad argument type ' .. t) end\n"
                          "  end\n"
                          "  count = count + n\n"
                          "end\n"
                          "ns = {sub = {rec = rec, showScore = rec, f = rec, num = 5}, num = 7}\n";

struct Fixture {
  lua::LuaState state;
  pf::WebViewImpl* impl;
  lua::WebViewLuaObserver* observer;

  Fixture() : impl(new pf::WebViewImpl(0, 0, 1, 1)) {
    state.compile(SETUP, static_cast<int>(strlen(SETUP)), "setup", nullptr);
    observer = new lua::WebViewLuaObserver(new pf::WebView(impl), &state);
    observer->view()->setObserver(observer);
    observer->setAllowedNamespace("ns.sub");
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture* fixture = new Fixture;
  if (size > 16384)
    return 0;
  const lang::String text(reinterpret_cast<const char*>(data), static_cast<int>(size));

  const lua::WebViewLuaObserver::Call call = lua::WebViewLuaObserver::parseCall(text);
  if (call.valid) {
    if (call.name.empty() || text[text.length() - 1] != ')' ||
        call.arguments.size() != call.isNumber.size() || call.name.indexOf('(') >= 0)
      std::abort();
    for (const lang::String& a : call.arguments)
      if (a.length() >= text.length())
        std::abort();
  } else if (call.arguments.size() != 0) {
    std::abort();
  }

  lua_State* L = fixture->state.getState();
  const int top = lua_gettop(L);
  fixture->observer->callLuaFunction(text);
  if (lua_gettop(L) != top)
    std::abort();
  lua_gc(L, LUA_GCSTEP, 0);
  return 0;
}
