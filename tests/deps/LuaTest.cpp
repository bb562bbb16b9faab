// Lua 5.1 as the engine builds it: float numbers printed with "%.6g", no popen or
// native modules, C++ exceptions through script frames, and a sound math.random.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

namespace {

class LuaTest : public ::testing::Test {
protected:
  void SetUp() override {
    L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
  }
  void TearDown() override { lua_close(L); }

  // Runs a chunk that returns one value and gives that value as text.
  std::string eval(const char* chunk) {
    int top = lua_gettop(L);
    if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
      std::string err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      lua_settop(L, top);
      ADD_FAILURE() << chunk << ": " << err;
      return "<error>";
    }
    std::string result = lua_isnil(L, -1) ? "nil" : luaL_checkstring(L, -1);
    lua_settop(L, top);
    return result;
  }

  lua_State* L = nullptr;
};

TEST_F(LuaTest, NumbersAreSinglePrecision) {
  EXPECT_EQ(sizeof(lua_Number), sizeof(float));
  struct Case {
    const char* chunk;
    const char* expected;
  } cases[] = {
      {"return tostring(1234567)", "1.23457e+06"},
      {"return tostring(0.1)", "0.1"},
      {"return tostring(1/3)", "0.333333"},
      {"return tostring(16777216 + 1 == 16777216)", "true"},
      {"return tostring(tonumber('3.5') * 2)", "7"},
      {"return tostring(tonumber('0x10'))", "16"},
      {"return tostring(7 % 3) .. ' ' .. tostring(-1 % 3) .. ' ' .. tostring(5.5 % 2)", "1 2 1.5"},
      {"return tostring(2^10) .. ' ' .. tostring(2^0.5)", "1024 1.41421"},
      {"return string.format('%d', 42)", "42"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eval(c.chunk), c.expected) << c.chunk;
}

TEST_F(LuaTest, ExtremeNumbersAsTableKeys) {
  EXPECT_EQ(eval("local t = {} t[-2147483648] = 1 t[1e30] = 2 t[0/0 ~= 0/0 and 3 or 4] = 4 t[1] = 8 "
                 "return t[-2147483648] + t[1e30] + t[3] + t[1]"),
            "15");
  EXPECT_EQ(eval("return tostring(-2147483648) .. ' ' .. tostring(1e30) .. ' ' .. tostring(1e39)"),
            "-2.14748e+09 1e+30 inf");
  // Out-of-range numbers convert to the minimum integer, as the x86 conversion does.
  EXPECT_EQ(eval("return string.rep('x', 1e30) .. string.sub('abc', -1e30) .. string.sub('abc', 1, 1e30)"), "abc");
}

TEST_F(LuaTest, IntegerArgumentsOutOfRange) {
  struct Case {
    const char* chunk;
    const char* expected;
  } cases[] = {
      {"return string.format('%d %5.2d %c', 42.9, 7, 65)", "42    07 A"},
      {"return string.format('%x %X %o', 255, -1, 8)", "ff FFFFFFFFFFFFFFFF 10"},
      {"return string.format('%d', 1e30)", "-9223372036854775808"},
      {"return os.date('!%Y-%m-%d', 86400)", "1970-01-02"},
      {"return tostring(os.date('!%Y', 1e30))", "nil"},
      {"return select(2, pcall(unpack, {}, -2147483648, 2147483520))", "too many results to unpack"},
      {"return select('#', unpack({1, 2, 3}, 2))", "2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eval(c.chunk), c.expected) << c.chunk;
}

TEST_F(LuaTest, FloatLoopStepRunsTenTimes) {
  EXPECT_EQ(eval("local n = 0 for i = 0, 1, 0.1 do n = n + 1 end return n"), "10");
}

TEST_F(LuaTest, NoProcessesOrNativeModules) {
  EXPECT_EQ(eval("local ok, err = pcall(io.popen, 'echo hi') return tostring(ok) .. ' ' .. err"),
            "false 'popen' not supported");
  EXPECT_EQ(eval("local f, err, where = package.loadlib('libc.so.6', 'puts') return tostring(f) .. ' ' .. where"),
            "nil absent");
  // require() of a native module finds no loader either.
  EXPECT_EQ(eval("package.cpath = './?.so' return tostring(pcall(require, 'nosuchmodule'))"), "false");
}

TEST(LuaEnvironmentTest, SearchPathsIgnoreEnvironment) {
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  ::setenv("LUA_PATH", "/nonexistent/?.lua", 1);
  ::setenv("LUA_CPATH", "/nonexistent/?.so", 1);
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  ::unsetenv("LUA_PATH");
  ::unsetenv("LUA_CPATH");
  for (const char* field : {"path", "cpath"}) {
    lua_getglobal(plain, "package");
    lua_getfield(plain, -1, field);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, field);
    EXPECT_STREQ(lua_tostring(L, -1), lua_tostring(plain, -1)) << field;
    EXPECT_EQ(std::string(lua_tostring(L, -1)).find("nonexistent"), std::string::npos) << field;
  }
  lua_close(L);
  lua_close(plain);
}

int throwingNative(lua_State*) {
  throw std::runtime_error("native failure");
}

TEST_F(LuaTest, ScriptPcallCatchesCppException) {
  lua_register(L, "throwingNative", throwingNative);
  EXPECT_EQ(eval("local ok = pcall(throwingNative) return tostring(ok) .. ' after'"), "false after");
  // A Lua error still carries its message through the C++ unwinding.
  EXPECT_EQ(eval("local ok, err = pcall(error, 'boom', 0) return tostring(ok) .. ' ' .. err"), "false boom");
  // Without a script pcall the host's lua_pcall reports the failure.
  lua_getglobal(L, "throwingNative");
  EXPECT_NE(lua_pcall(L, 0, 0, 0), 0);
  lua_settop(L, 0);
  // Deep recursion of script errors does not disturb the state.
  EXPECT_EQ(eval("local function f(n) if n == 0 then error('x') end return f(n - 1) end "
                 "return tostring(pcall(f, 100))"),
            "false");
}

// glibc seeds whose rand() sequence reaches a value that, as a float fraction of
// RAND_MAX, rounds to exactly 1 (found offline; checked below).
struct TopDraw {
  unsigned seed;
  int draw;  // zero-based index of that rand() call
};
constexpr TopDraw kTopDraws[] = {{1223246, 45}, {618229, 98}};

TEST_F(LuaTest, MathRandomStaysInRange) {
  for (const TopDraw& t : kTopDraws) {
    std::srand(t.seed);
    for (int i = 0; i < t.draw; ++i)
      std::rand();
    int r = std::rand();
    // The float form of the fraction is exactly 1 here: the case being mended.
    ASSERT_EQ(static_cast<float>(r % RAND_MAX) / static_cast<float>(RAND_MAX), 1.0f) << t.seed;

    std::string chunk = "math.randomseed(" + std::to_string(t.seed) + ") local lo, hi = 10, 1 " +
                        "for i = 0, " + std::to_string(t.draw) + " do " +
                        "local x = math.random(10) if x < lo then lo = x end if x > hi then hi = x end end " +
                        "return lo .. ' ' .. hi";
    std::string range = eval(chunk.c_str());
    EXPECT_EQ(range.substr(range.find(' ') + 1), "10") << t.seed;
    EXPECT_GE(std::stoi(range), 1);

    chunk = "math.randomseed(" + std::to_string(t.seed) + ") local x " + "for i = 0, " +
            std::to_string(t.draw) + " do x = math.random() end return tostring(x < 1 and x >= 0.99999)";
    EXPECT_EQ(eval(chunk.c_str()), "true") << t.seed;

    chunk = "math.randomseed(" + std::to_string(t.seed) + ") local x " + "for i = 0, " +
            std::to_string(t.draw) + " do x = math.random(-5, 5) end return x";
    EXPECT_EQ(eval(chunk.c_str()), "5") << t.seed;
  }
}

TEST_F(LuaTest, MathRandomWidestInterval) {
  // The interval width no longer overflows int.
  EXPECT_EQ(eval("math.randomseed(7) local x = math.random(-2147483648, 2147483520) "
                 "return tostring(x >= -2147483648 and x <= 2147483520)"),
            "true");
}

}  // namespace
