// Costs of the Lua bridge: a script calling a typed native against a plain
// lua_CFunction doing the same work, native code calling a script function,
// and string-keyed table access through a handle.
#include "lang/String.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include "lauxlib.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string.h>

namespace {

// Measures crossings between C++ and Lua in both directions, plus table access by key. Target puts
// two functions with the same arithmetic into its table, one through registerMethod and one as a
// raw closure, and publishes itself as the global "o". loop() writes a script that calls one of
// them CALLS times, and runLoop() hands it to the state. The other benchmarks call a script
// function from C++, or set and get a number in a table. In each of them the LuaState is declared
// first, so objects using it are destroyed before it.
const int CALLS = 1000000;

class Target : public lua::LuaObject {
public:
  // Storing the result in a member keeps the work from being optimised away.
  float sink = 0;
  explicit Target(lua::LuaState* s) : LuaObject(s) {
    registerMethod("typed", this, &Target::typed);
    lua_State* L = s->getState();
    lua::LuaState::pushTable(L, this);
    // The closure carries the bare address of this object as its upvalue, so the object must
    // outlive every call to "plain".
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, &Target::plain, 1);
    // The closure replaced the pointer on the stack, so the table is at -2. Setting the field pops
    // the closure and the next line pops the table, leaving the stack balanced.
    lua_setfield(L, -2, "plain");
    lua_pop(L, 1);
    s->globals()->setTable("o", this);
  }

  /** The work: the string's length plus the product. */
  float typed(lang::String s, float a, float b) {
    sink = static_cast<float>(s.length()) + a * b;
    return sink;
  }

  /** The same work and checks by hand. */
  static int plain(lua_State* L) {
    Target* self = static_cast<Target*>(lua_touserdata(L, lua_upvalueindex(1)));
    // lua_type is strict: a numeric string such as "10" is refused as a number. The check comes
    // before the lang::String is built, because luaL_error does not return and could skip its
    // destructor.
    if (lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TNUMBER || lua_type(L, 3) != LUA_TNUMBER)
      return luaL_error(L, "bad arguments");
    lang::String s(lua_tostring(L, 1));
    self->sink = static_cast<float>(s.length()) + lua_tonumber(L, 2) * lua_tonumber(L, 3);
    lua_pushnumber(L, self->sink);
    // Tells Lua that one value on the stack is the result.
    return 1;
  }
};

const char* loop(const char* fn) {
  // The buffer is shared, so the returned text is valid only until the next call.
  static char text[256];
  // Fetching the function into a local first keeps the field look-up out of the loop. There is no
  // self argument, so for i = 2 the work is 4 + 2 * 2.5 = 9.
  snprintf(text, sizeof(text), "local f = o.%s for i = 1, %d do f('name', i, 2.5) end", fn, CALLS);
  return text;
}

void runLoop(lua::LuaState& state, const char* fn) {
  const char* text = loop(fn);
  // The text is compiled again on each run, a small fixed cost beside a million calls.
  state.compile(text, static_cast<int>(strlen(text)), "bench.lua", nullptr);
}

void BM_TypedNative1M(benchmark::State& st) {
  lua::LuaState state;
  Target target(&state);
  for (auto _ : st)
    runLoop(state, "typed");
  st.SetItemsProcessed(st.iterations() * CALLS);
}
BENCHMARK(BM_TypedNative1M)->Unit(benchmark::kMillisecond);

void BM_PlainCFunction1M(benchmark::State& st) {
  lua::LuaState state;
  Target target(&state);
  for (auto _ : st)
    runLoop(state, "plain");
  st.SetItemsProcessed(st.iterations() * CALLS);
}
BENCHMARK(BM_PlainCFunction1M)->Unit(benchmark::kMillisecond);

/** Both loops in the same run; the counter "ratio" is typed time over plain time. */
void BM_TypedOverPlainRatio(benchmark::State& st) {
  lua::LuaState state;
  Target target(&state);
  double typed = 0, plain = 0;
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    runLoop(state, "typed");
    // Ends the typed interval and starts the plain one, so nothing between the two goes uncounted.
    auto t1 = std::chrono::steady_clock::now();
    runLoop(state, "plain");
    auto t2 = std::chrono::steady_clock::now();
    typed += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  st.counters["ratio"] = plain > 0 ? typed / plain : 0;
}
BENCHMARK(BM_TypedOverPlainRatio)->Unit(benchmark::kMillisecond);

void BM_NativeCallsScript4Args(benchmark::State& st) {
  lua::LuaState state;
  lua::LuaObject object(&state);
  // The name must exist before the script below, which defines f as a field of obj.
  state.globals()->setTable("obj", object);
  // With the arguments passed below, d is true and the global n becomes 1 + 2.5 = 3.5.
  const char* text = "function obj.f(a, b, c, d) if d then n = a + b end end";
  state.compile(text, static_cast<int>(strlen(text)), "bench.lua", nullptr);
  lang::String s("text");
  for (auto _ : st)
    object.call("f", 1, 2.5f, s, true);
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_NativeCallsScript4Args);

void BM_TableSetGetStringKey(benchmark::State& st) {
  lua::LuaState state;
  lua::LuaTable table(&state);
  float v = 0;
  for (auto _ : st) {
    table.setNumber("volume", v);
    // The value read back feeds the next write, so each iteration depends on the one before. As a
    // float it stops growing at 16,777,216, which does not affect the work done.
    v = table.getNumber("volume") + 1;
  }
  benchmark::DoNotOptimize(v);
  st.SetItemsProcessed(st.iterations() * 2);
}
BENCHMARK(BM_TableSetGetStringKey);

void BM_TableSetGetLangStringKey(benchmark::State& st) {
  lua::LuaState state;
  lua::LuaTable table(&state);
  // Built once outside the loop, so constructing the key is not timed.
  lang::String key("highscore");
  float v = 0;
  for (auto _ : st) {
    table.setNumber(key, v);
    v = table.getNumber(key) + 1;
  }
  benchmark::DoNotOptimize(v);
  // One write and one read make two items per iteration.
  st.SetItemsProcessed(st.iterations() * 2);
}
BENCHMARK(BM_TableSetGetLangStringKey);

} // namespace
