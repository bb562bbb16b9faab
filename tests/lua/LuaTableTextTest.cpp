/*
 * Covers the text form of a table in both directions: write turns entries into Lua assignments,
 * and read runs such text so that its assignments land in the given table. The helpers form a
 * chain in which tableOf builds a table from a script, textOf captures the written bytes, readInto
 * feeds text back, and sameValues compares two tables inside the interpreter. The first tests fix
 * the exact bytes, and the next ones rely on round trips, where key order does not matter. The
 * later ones feed in faulty or endless text and check that reading stops with the right message,
 * leaves the stack balanced and restores the interpreter for ordinary scripts.
 */
#include "LuaTestUtil.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include "lauxlib.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using luatest::run;
using luatest::str;

namespace {

/** The table's text, written at margin 0 with plain keys. */
std::string textOf(const LuaTable& t, int margin = 0, bool bracketed = false) {
  io::ByteArrayOutputStream out(0);
  t.write(&out, margin, bracketed);
  // The length comes from the stream, not from a terminator, so zero bytes in the output would be
  // kept.
  return std::string(reinterpret_cast<const char*>(out.array().m_a), static_cast<size_t>(out.size()));
}

/** Reads text into t. */
void readInto(LuaTable& t, const std::string& text) {
  // The stream's class name turns up in the error messages that later tests expect, as the name of
  // the chunk.
  io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
  t.read(&in);
}

/** The global table named name after running script. */
LuaTable tableOf(LuaState& state, const char* script, const char* name = "t") {
  run(state, script, "make.lua");
  return state.globals()->getTable(name);
}

/** Whether a and b hold the same values (deep, numbers bitwise except NaN, which equals NaN). */
bool sameValues(LuaState& state, const LuaTable& a, const LuaTable& b) {
  // Defines the global __same anew on each call. It first looks up each value of a in b, passing
  // over _G and functions because the writer does not keep them, then checks that b has no extra
  // keys. Beyond 50 levels it answers true, which ends cycles but also means that deeper
  // differences go unseen.
  run(state,
      "function __same(a, b, depth)\n"
      "  if depth > 50 then return true end\n"
      "  local function eq(x, y)\n"
      "    if type(x) ~= type(y) then return false end\n"
      "    if type(x) == 'number' and x ~= x then return y ~= y end\n"
      "    if type(x) == 'table' then return __same(x, y, depth + 1) end\n"
      "    return x == y\n"
      "  end\n"
      "  for k, v in pairs(a) do if k ~= '_G' and type(v) ~= 'function' and not eq(v, b[k]) then return false end end\n"
      "  for k, v in pairs(b) do if a[k] == nil then return false end end\n"
      "  return true\n"
      "end\n",
      "same.lua");
  lua_State* L = state.getState();
  // The function goes first, then a, b and the starting depth 0, matching call(3, 1); the one
  // result is popped so that the stack is as before.
  lua_getglobal(L, "__same");
  LuaState::pushTable(L, &a);
  LuaState::pushTable(L, &b);
  lua_pushnumber(L, 0);
  state.call(3, 1);
  bool same = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return same;
}

LuaTable roundTrip(LuaState& state, const LuaTable& t) {
  // Starts from an empty table, so whatever it holds afterwards came from the text.
  LuaTable back(&state);
  readInto(back, textOf(t));
  return back;
}

/** An input stream that fails on its second read. */
class FailingStream : public io::InputStream {
public:
  int reads = 0;
  int read(void* buffer, int size) override {
    // The first read succeeds and the second throws, so the failure arrives when part of the text
    // has already been taken.
    if (++reads > 1)
      lang::throwError(io::IOException(lang::Format("Failed to read {1} bytes from {0}", "broken", size)));
    // Spaces are valid Lua text, so the error seen is the stream's own and not one about syntax.
    memset(buffer, ' ', static_cast<size_t>(size));
    return size;
  }
  bool seek(int, SeekMode) override { return false; }
  // Stays at 5000 after a read, so the stream never looks used up.
  int available() const override { return 5000; }
  lang::String toString() const override { return "broken"; }
};

} // namespace

TEST(LuaTableText, OneEntryTablesAreByteExact) {
  LuaState state;
  // Most tables have one entry because the order of several keys is not fixed. A key that is a
  // plain name is written as name = value; others, such as 'a b', 5 or the reserved word end, need
  // (...)[key], since a statement cannot start with a bracket. Functions become nil, NaN and the
  // infinities become divisions because Lua has no literals for them, and a zero byte becomes \000
  // with all three digits so that a digit after it is not read as part of the escape.
  struct {
    const char* script;
    const char* text;
  } cases[] = {
      {"t = {volume = 0.5}", "volume = 0.5\n"},
      {"t = {audioEnabled = true}", "audioEnabled = true\n"},
      {"t = {off = false}", "off = false\n"},
      {"t = {name = 'Player 1'}", "name = \"Player 1\"\n"},
      {"t = {scores = {10, 20}}", "scores = {\n    10,20\n}\n"},
      {"t = {hud = {x = 3}}", "hud = {\n    [\"x\"] = 3,\n\n}\n"},
      {"t = {list = {1, 2, 3}}", "list = {\n    1,2,3\n}\n"},
      {"t = {empty = {}}", "empty = {\n\n}\n"},
      {"t = {deep = {inner = {1}}}", "deep = {\n    [\"inner\"] = {\n        1\n    },\n\n}\n"},
      {"t = {f = print}", "f = nil\n"},
      {"t = {tenth = 0.1}", "tenth = 0.1\n"},
      {"t = {big = 1e+20}", "big = 1e+20\n"},
      {"t = {neg = -2.5}", "neg = -2.5\n"},
      {"t = {score = 1234567}", "score = 1234567\n"},
      {"t = {nan = 0/0}", "nan = 0/0\n"},
      {"t = {inf = 1/0}", "inf = 1/0\n"},
      {"t = {ninf = -1/0}", "ninf = -1/0\n"},
      {"t = {s = 'a\"b\\\\c\\nd\\re\\0f'}", "s = \"a\\\"b\\\\c\\nd\\re\\000f\"\n"},
      {"t = {['a b'] = 1}", "(...)[\"a b\"] = 1\n"},
      {"t = {['end'] = 1}", "(...)[\"end\"] = 1\n"},
      {"t = {[5] = 'five'}", "(...)[5] = \"five\"\n"},
      {"t = {r = {['q\"'] = 1}}", "r = {\n    [\"q\\\"\"] = 1,\n\n}\n"},
      {"t = {_G = 1}", ""},
      {"t = {r = {_G = 1}}", "r = {\n\n}\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, textOf(tableOf(state, c.script))) << c.script;
}

TEST(LuaTableText, MarginAndBracketedStyle) {
  LuaState state;
  LuaTable t = tableOf(state, "t = {x = 1}");
  // The bracketed style is that of entries inside a table constructor: the key in brackets and a
  // comma at the end, where the plain style gives a statement.
  EXPECT_EQ("  [\"x\"] = 1,\n", textOf(t, 2, true));
  EXPECT_EQ("  x = 1\n", textOf(t, 2, false));
  t = tableOf(state, "t = {n = {1}}");
  // Nested content is indented by four more than the margin, here 8 spaces, and the closing brace
  // returns to the margin of 4.
  EXPECT_EQ("    [\"n\"] = {\n        1\n    },\n", textOf(t, 4, true));
}

TEST(LuaTableText, StaticWriters) {
  io::ByteArrayOutputStream out(0);
  LuaTable::writeString(&out, "ab");
  LuaTable::writeMargin(&out, 3);
  LuaTable::writeChar(&out, 'z');
  // Two letters, three spaces of margin and one character make 6 bytes, with no line break or
  // terminator added.
  EXPECT_EQ(6, out.size());
  EXPECT_EQ(std::string("ab   z"), std::string(reinterpret_cast<const char*>(out.array().m_a), 6));
}

TEST(LuaTableText, WriteValue) {
  LuaState state;
  LuaTable t(&state);
  state.pushNumber(3);
  state.pushString("x");
  io::ByteArrayOutputStream out(0);
  // With two values on the stack, -2 is the number 3 and 2 is the string, so both relative and
  // absolute indices are covered; the values must still be there afterwards.
  t.writeValue(&out, -2, 0);
  t.writeValue(&out, 2, 0);
  EXPECT_EQ(std::string("3\"x\""), std::string(reinterpret_cast<const char*>(out.array().m_a), 4));
  EXPECT_EQ(2, state.top());
}

TEST(LuaTableText, RoundTripsRecordsAndLists) {
  LuaState state;
  LuaTable t = tableOf(state,
                       "t = {volume = 0.5, audioEnabled = true, scores = {10, 20, 30}, hud = {x = 3, y = -1.25,"
                       " label = 'score', on = false}, name = 'x', levels = {{stars = 3}, {stars = 1}}}");
  // The text is taken separately so that a failed comparison can print it.
  std::string text = textOf(t);
  LuaTable back = roundTrip(state, t);
  EXPECT_TRUE(sameValues(state, t, back)) << text;
  EXPECT_EQ(0, state.top());
}

TEST(LuaTableText, RoundTripsAwkwardStringsAndKeys) {
  LuaState state;
  LuaTable t(&state);
  // Strings with zero bytes carry explicit lengths. The one that starts with a zero byte is split
  // into two literals because "\01" would be read as a single octal escape; its length is 1 + 18 =
  // 19.
  const std::string awkward[] = {std::string("quote\" and 'single'"),
                                 std::string("back\\slash\\"),
                                 std::string("line\nfeed\r\n"),
                                 std::string("zero\0byte\0", 10),
                                 std::string("\0" "1 digit after zero", 19),
                                 std::string("tab\tand\x01\x1f\x7f controls"),
                                 std::string("utf-8 \xc3\xa9\xe2\x82\xac"),
                                 std::string("]] [[ {0} \\{1}"),
                                 std::string("")};
  int i = 1;
  for (const auto& s : awkward) {
    // Passing the size keeps the bytes after an embedded zero.
    lang::String value(s.data(), static_cast<int>(s.size()));
    t.setString(i, value);                                    // top-level numeric keys
    t.setString(lang::String("k") + lang::String(std::to_string(i).c_str()), value);
    t.setString(value, "as key");                             // odd top-level keys
    ++i;
  }
  // Uses each string as key and value at once inside a nested table, where keys are written in
  // brackets rather than as statements.
  LuaTable nested(&state);
  for (const auto& s : awkward)
    nested.setString(lang::String(s.data(), static_cast<int>(s.size())), lang::String(s.data(), static_cast<int>(s.size())));
  t.setTable("nested", nested);
  // Neither a reserved word nor a name starting with a digit can stand as a bare name on the left
  // of an assignment.
  t.setBoolean("and", true);
  t.setBoolean("9lives", true);
  std::string text = textOf(t);
  LuaTable back = roundTrip(state, t);
  EXPECT_TRUE(sameValues(state, t, back)) << text;
  // Numbering starts at 1, so k4 is the string with two zero bytes; it is compared in C++ as well,
  // independently of the script.
  EXPECT_EQ(std::string("zero\0byte\0", 10), str(back.getString("k4")));
}

TEST(LuaTableText, RoundTripsNumbersExactly) {
  LuaState state;
  // Covers the ends of the float range, down to 1e-45, and values that six digits cannot hold:
  // "%g" would turn 1234567 into 1.23457e+06, which reads back as 1234570.
  const float values[] = {0.0f,       -0.0f,      1.0f,        0.1f,          1234567.0f,   16777216.0f,
                          3.4028235e38f, -3.4028235e38f, 1.17549435e-38f, 1e-45f, 0.333333343f, 123456.789f,
                          -7.0f,      2.5e-7f,    NAN,         INFINITY,      -INFINITY};
  LuaTable t(&state);
  LuaTable list(&state);
  int i = 1;
  for (float v : values) {
    // Each value is stored twice, as a named top-level entry and as a list element, because the
    // two are written in different forms.
    t.setNumber(lang::String("v") + lang::String(std::to_string(i).c_str()), v);
    list.setNumber(i, v);
    ++i;
  }
  t.setTable("list", list);
  std::string text = textOf(t);
  LuaTable back = roundTrip(state, t);
  i = 1;
  for (float v : values) {
    float got = back.getNumber(lang::String("v") + lang::String(std::to_string(i).c_str()));
    float inList = back.getTable("list").getNumber(i);
    // NaN is unequal even to itself, so an equality check could not pass for it.
    if (isnan(v)) {
      EXPECT_TRUE(isnan(got)) << text;
      EXPECT_TRUE(isnan(inList)) << text;
    } else {
      EXPECT_EQ(v, got) << i << "\n" << text;
      EXPECT_EQ(v, inList) << i << "\n" << text;
    }
    ++i;
  }
  // Ordinary values keep the "%g" text.
  EXPECT_EQ("x = 0.25\n", textOf(tableOf(state, "t = {x = 0.25}")));
  // "%g" still prints 100000 in full because its six digits fit the default precision; 1000000
  // would become 1e+06.
  EXPECT_EQ("x = 100000\n", textOf(tableOf(state, "t = {x = 100000}")));
}

TEST(LuaTableText, CyclesAreWrittenOnce) {
  LuaState state;
  LuaTable t = tableOf(state, "t = {a = 1} t.self = t");
  std::string text = textOf(t);
  // The reference back to a table that is still being written becomes nil, which ends the
  // recursion and leaves the key absent after reading.
  EXPECT_NE(std::string::npos, text.find("self = nil\n")) << text;
  LuaTable back = roundTrip(state, t);
  EXPECT_EQ(1.0f, back.getNumber("a"));
  EXPECT_TRUE(back.isNil("self"));

  // A nested cycle, and a table shared without a cycle (written twice).
  t = tableOf(state, "local shared = {v = 2} t = {inner = {n = 1}, s1 = shared, s2 = shared} t.inner.back = t.inner");
  text = textOf(t);
  back = roundTrip(state, t);
  EXPECT_EQ(1.0f, back.getTable("inner").getNumber("n"));
  EXPECT_TRUE(back.getTable("inner").isNil("back"));
  // A table reached twice without a cycle is written out in full each time, so s1 and s2 read back
  // with equal contents.
  EXPECT_EQ(2.0f, back.getTable("s1").getNumber("v"));
  EXPECT_EQ(2.0f, back.getTable("s2").getNumber("v"));
  // A list that contains its parent.
  t = tableOf(state, "t = {l = {1}} t.l[2] = t.l t.l[3] = 3");
  back = roundTrip(state, t);
  // The element that refers to its own list turns into nil but still takes its place, so the 3
  // stays at index 3 instead of moving to 2.
  EXPECT_EQ(3.0f, back.getTable("l").getNumber(3));
  EXPECT_TRUE(back.getTable("l").isNil(2));
}

TEST(LuaTableText, DeepNestingStaysReadable) {
  LuaState state;
  LuaTable t = tableOf(state, "t = {} local c = t for i = 1, 400 do c.n = {} c = c.n end c.leaf = 1");
  std::string text = textOf(t);
  LuaTable back = roundTrip(state, t);
  // Only the outermost n is checked: the text of 400 levels must compile and run, but the test
  // does not demand that all levels survive.
  EXPECT_TRUE(back.isTable("n"));

  // Long lists nested in long lists stay within the compiler's registers.
  t = tableOf(state,
              "t = {} local c = t for d = 1, 12 do local l = {} for i = 1, 49 do l[i] = i end c.l = l"
              " l[50] = {} c = l[50] end");
  // Each of the 12 lists has 49 numbers and then a table containing the next list. Lua gathers
  // list items in registers before storing them, so with 49 waiting at each level a plain nested
  // constructor would need 588, more than a function may have.
  back = roundTrip(state, t);
  EXPECT_EQ(49.0f, back.getTable("l").getNumber(49));
  EXPECT_TRUE(back.getTable("l").isTable(50));
}

TEST(LuaTableText, ListsAndMixedTables) {
  LuaState state;
  // A string key before numeric keys of the hash part drops them; numeric keys
  // before a string key stay, separated so that the text compiles.
  LuaTable t = tableOf(state, "t = {m = {1, 2, name = 'x', [10] = 10}}");
  std::string text = textOf(t);
  LuaTable back = roundTrip(state, t);
  LuaTable m = back.getTable("m");
  EXPECT_EQ(1.0f, m.getNumber(1));
  EXPECT_EQ(2.0f, m.getNumber(2));
  EXPECT_EQ("x", str(m.getString("name")));
  EXPECT_EQ(0, state.top());

  // Numeric key after a string key in traversal order is dropped.
  LuaState s2;
  LuaTable x = tableOf(s2, "t = {r = {a = 1, [2.5] = 'gone'}}");
  lua_State* L = s2.getState();
  LuaTable r = x.getTable("r");
  // Asks Lua itself which key of r comes first, because the order is unspecified and the expected
  // text depends on it. After lua_next the key lies at -2 below its value.
  LuaState::pushTable(L, &r);
  lua_pushnil(L);
  lua_next(L, -2);
  bool stringFirst = lua_type(L, -2) == LUA_TSTRING;
  // Clears the table, key and value left by the unfinished iteration before the writer uses the
  // stack.
  lua_settop(L, 0);
  std::string rt = textOf(x);
  if (stringFirst)
    EXPECT_EQ("r = {\n    [\"a\"] = 1,\n\n}\n", rt);
  else
    EXPECT_EQ("r = {\n    \"gone\",\n    [\"a\"] = 1,\n\n}\n", rt);
  LuaTable back2(&s2);
  // Whichever form was written must also compile, and "a" survives in both.
  readInto(back2, rt);
  EXPECT_EQ(1.0f, back2.getTable("r").getNumber("a"));

  // Gaps in a list close up when read back.
  t = tableOf(state, "t = {g = {[1] = 'a', [3] = 'c'}}");
  back = roundTrip(state, t);
  EXPECT_EQ(2, back.getTable("g").size());
}

TEST(LuaTableText, ReadKeepsOtherKeys) {
  LuaState state;
  LuaTable t(&state);
  t.setNumber("highscore", 5);
  t.setNumber("volume", 1);
  // Reading assigns into the existing table without clearing it: volume changes from 1 to 0.5 and
  // highscore keeps its 5.
  readInto(t, "volume = 0.5\naudioEnabled = false\n");
  EXPECT_EQ(5.0f, t.getNumber("highscore"));
  EXPECT_EQ(0.5f, t.getNumber("volume"));
  EXPECT_TRUE(t.isBoolean("audioEnabled"));
  EXPECT_EQ(0, state.top());
}

TEST(LuaTableText, ReadFailures) {
  LuaState state;
  // All cases read into this one table, so that the values set by the second case can be checked
  // after the loop.
  LuaTable t(&state);
  struct {
    // A std::string, because the precompiled header contains a zero byte and needs its length of
    // 8.
    std::string text;
    const char* prefix;
  } cases[] = {
      {"x = = 1", "Error while compiling Lua: "},
      {std::string("\x1bLua\x51\x00\x01\x04", 8), "Error while compiling Lua: ByteArrayInputStream: precompiled"},
      {"a = 1\nb = nil + 1\nc = 3\n", "[string \"ByteArrayInputStream\"]:2: attempt to perform arithmetic"},
      {"while true do end", "table text runs too long"},
      {"repeat local x = 1 until false", "table text runs too long"},
  };
  for (const auto& c : cases) {
    try {
      readInto(t, c.text);
      ADD_FAILURE() << c.text;
    } catch (const LuaException& e) {
      std::string text = str(e.getMessage().format());
      // Only the start of the message is compared, since what follows it can vary.
      EXPECT_EQ(0u, text.find(c.prefix)) << text;
    }
    EXPECT_EQ(0, state.top());
  }
  // What ran before the error is kept.
  EXPECT_EQ(1.0f, t.getNumber("a"));
  EXPECT_TRUE(t.isNil("c"));
  // The interpreter still runs ordinary chunks without a budget afterwards.
  run(state, "local n = 0 for i = 1, 200000 do n = n + 1 end done = n");
  EXPECT_EQ(200000.0f, state.globals()->getNumber("done"));

  FailingStream failing;
  // The stream's own exception must come through read with its type intact, not wrapped in a
  // LuaException.
  EXPECT_THROW(t.read(&failing), io::IOException);
  EXPECT_EQ(0, state.top());
}

TEST(LuaTableText, ReadsLargeTextInBlocks) {
  LuaState state;
  // The 2000 lines come to 27780 bytes. A line lost or broken where one block ends and the next
  // begins would change a key or the number of entries.
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  LuaTable t(&state);
  readInto(t, text);
  EXPECT_EQ(2000, t.size());
  EXPECT_EQ(1999.0f, t.getNumber("key1999"));
}

namespace {

/** The text of the LuaException that reading text into t throws, or "<no exception>". */
std::string readError(LuaTable& t, const std::string& text) {
  // Catches just LuaException, so that a stream error still fails the test. The returned
  // placeholder matches none of the expected prefixes, so text that runs through is noticed as
  // well.
  try {
    readInto(t, text);
  } catch (const LuaException& e) {
    return str(e.getMessage().format());
  }
  return "<no exception>";
}

} // namespace

// Table text is data: strings have no methods while it runs, so nothing in it
// reaches the string library (whose work the instruction budget cannot see).
TEST(LuaTableText, StringMethodsAreNotReachableFromTableText) {
  LuaState state;
  LuaTable t(&state);
  // Calls with small and huge repeat counts fail alike, and the last text shows that merely
  // looking up a method, without calling it, is refused too.
  const char* texts[] = {
      "x = (\"a\"):rep(24):find((\"a*\"):rep(24) .. \"b\")",
      "x = (\"\"):rep(2e9)",
      "x = (\"x\"):rep(2e9)",
      "x = (\"abc\"):match(\"b\")",
      "for w in (\"a b\"):gmatch(\"%a\") do x = w end",
      "x = (\"abc\"):gsub(\"a\", \"b\")",
      "x = (\"abc\").len",
  };
  for (const char* text : texts) {
    const std::string message = readError(t, text);
    EXPECT_EQ(0u, message.find("[string \"ByteArrayInputStream\"]:1: string methods are not available to table text"))
        << text << "\n" << message;
    EXPECT_EQ(0, state.top());
  }
  // Indexing with a number is refused in the same way, and the call stack follows directly after
  // the message.
  EXPECT_EQ(0u, readError(t, "x = (\"abc\")[1]").find("[string \"ByteArrayInputStream\"]:1: string methods are not "
                                                       "available to table text\nCall stack:\n"));
  // Each text failed before its assignment to x could take place.
  EXPECT_TRUE(t.isNil("x"));
  // Strings without methods are still plain data.
  readInto(t, "x = \"ab\" .. \"cd\"\ny = #x\nz = \"10\" + 1\n");
  // Joining, length and arithmetic on numeric strings are operators of the language and need no
  // string methods: "10" + 1 gives 11.
  EXPECT_EQ("abcd", str(t.getString("x")));
  EXPECT_EQ(4.0f, t.getNumber("y"));
  EXPECT_EQ(11.0f, t.getNumber("z"));
  // Scripts have their string methods back afterwards, also after a failed read.
  run(state, "y = (\"ab\"):rep(2)");
  EXPECT_EQ("abab", str(state.globals()->getString("y")));
}

// The interpreter's memory is capped while table text is read, and only then.
TEST(LuaTableText, MemoryIsCappedWhileReading) {
  LuaState state;
  lua_State* L = state.getState();
  void* ud = nullptr;
  // Remembers the allocator and its user data, so that the test can tell whether read left both as
  // it found them.
  lua_Alloc alloc = lua_getallocf(L, &ud);
  LuaTable t(&state);
  // Starting from 16 bytes, s doubles on each turn, so memory runs out after a few dozen
  // instructions, long before the instruction limit.
  const std::string text = "s = \"0123456789abcdef\"\nwhile true do s = s .. s end\n";
  const std::string message = readError(t, text);
  EXPECT_EQ(0u, message.find("Table text ByteArrayInputStream needs more memory than the ")) << message;
  EXPECT_NE(std::string::npos, message.find(" bytes allowed while reading it")) << message;
  EXPECT_EQ(0, state.top());
  void* udAfter = nullptr;
  EXPECT_EQ(alloc, lua_getallocf(L, &udAfter));
  EXPECT_EQ(ud, udAfter);
  // Ordinary chunks may use more than that.
  run(state, "local s = \"0123456789abcdef\" for i = 1, 21 do s = s .. s end n = #s");
  // 21 doublings of 16 bytes give 33554432, a power of two that a float holds exactly.
  EXPECT_EQ(float(16 << 21), state.globals()->getNumber("n"));
}

// Copying strings is work as well: text that concatenates long strings in a loop
// runs out of its budget instead of running for hours.
TEST(LuaTableText, AllocatedBytesCountAgainstTheBudget) {
  LuaState state;
  LuaTable t(&state);
  // Sixteen doublings make s 65536 bytes long. Each turn then appends a different i, so it has to
  // build a new string of that size with only a few instructions.
  const std::string message =
      readError(t, "s = \"x\" for i = 1, 16 do s = s .. s end\nfor i = 1, 1e7 do local c = s .. i end\n");
  EXPECT_EQ(0u, message.find("table text runs too long (instruction limit reached)")) << message;
}

// Saved text of a large table reads back within the limits.
TEST(LuaTableText, LargeSavedTablesReadBack) {
  LuaState state;
  // Combines a list of 100000 numbers, 20000 small tables of mixed values and 2000 fractional
  // top-level numbers, so that both the size of the text and the variety of its entries count.
  LuaTable t = tableOf(state,
                       "t = { list = {}, record = {} }\n"
                       "for i = 1, 100000 do t.list[i] = i end\n"
                       "for i = 1, 20000 do t.record['key' .. i] = { i, 'v' .. i, true } end\n"
                       "for i = 1, 2000 do t['top' .. i] = i / 7 end\n");
  LuaTable back = roundTrip(state, t);
  EXPECT_TRUE(sameValues(state, t, back));
}

// Comparing long strings is work inside single instructions: the processor
// time of the text is capped as well.
TEST(LuaTableText, ProcessorTimeIsCapped) {
  LuaState state;
  LuaTable t(&state);
  // After 22 doublings s has 4194304 bytes. Comparing it with itself walks the whole string in a
  // single instruction and allocates nothing, so neither the instruction count nor the memory cap
  // stops the loop early, and the time limit has to.
  const std::string message =
      readError(t, "s = \"x\" for i = 1, 22 do s = s .. s end\nfor i = 1, 1e7 do local b = s < s end\n");
  EXPECT_EQ(0u, message.find("table text runs too long (time limit reached)")) << message;
  EXPECT_EQ(0, state.top());
}
