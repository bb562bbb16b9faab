/*
 * Tests the C++ wrapper around a Lua state: stack operations, checked conversions, compiling and
 * running chunks, environments, function handles and coroutines. The tests work directly on the
 * state's stack, so the positions they use depend on what earlier lines left there, and many end
 * by checking its height. A large part pins down the exact text of errors, made of the message and
 * a call stack of limited length. Scripts run through shared helpers, and their results are read
 * back through the globals table.
 */
#include "LuaTestUtil.h"

#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lang/printable.h"
#include "lua/LuaFunction.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include "lauxlib.h"

#include <gtest/gtest.h>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using luatest::errorOf;
using luatest::run;
using luatest::str;

// Codes outside Lua's range, on either side, must give INVALID instead of reading past a name
// table.
TEST(LuaState, TypeNames) {
  struct {
    int code;
    const char* name;
  } cases[] = {{0, "NIL"},      {1, "BOOLEAN"},  {2, "LIGHTUSERDATA"}, {3, "NUMBER"},   {4, "STRING"},
               {5, "TABLE"},    {6, "FUNCTION"}, {7, "USERDATA"},      {8, "THREAD"},   {-1, "INVALID"},
               {9, "INVALID"},  {100, "INVALID"}};
  for (const auto& c : cases)
    EXPECT_STREQ(c.name, LuaState::toString(static_cast<LuaState::Type>(c.code))) << c.code;
  // Lua's own codes.
  EXPECT_EQ(LUA_TNIL, LuaState::TYPE_NIL);
  EXPECT_EQ(LUA_TTHREAD, LuaState::TYPE_THREAD);
  EXPECT_EQ(LUA_TNONE, LuaState::TYPE_NONE);
}

TEST(LuaState, LibrariesAndFloatNumbers) {
  LuaState state;
  // The type names of the six libraries are joined into one string, so a missing one would show as
  // "nil" in it. The debug library is expected to be absent.
  run(state,
      "libs = type(package) .. type(table) .. type(io) .. type(os) .. type(string) .. type(math)\n"
      "dbg = type(debug)\n"
      "big = tostring(1234567)\n");
  LuaTable* g = state.globals();
  EXPECT_EQ("tabletabletabletabletabletable", str(g->getString("libs")));
  EXPECT_EQ("nil", str(g->getString("dbg")));
  // Six significant digits are printed. The loss is in the formatting: 1234567 lies below 2^24 =
  // 16777216 and is exact even in a float.
  EXPECT_EQ("1.23457e+06", str(g->getString("big")));
  EXPECT_TRUE(g->isTable("_G"));
}

TEST(LuaState, StackOperations) {
  LuaState state;
  EXPECT_EQ(0, state.top());
  state.pushNumber(1);
  state.pushString("two");
  state.pushBoolean(true);
  EXPECT_EQ(3, state.top());
  // Pushes a copy of the value at position 1 and leaves the original in place.
  state.push(1);
  EXPECT_EQ(1.0f, state.toNumber(-1));
  state.pop(1);
  state.insert(1); // true, 1, "two"
  EXPECT_TRUE(state.toBoolean(1));
  state.remove(1);
  EXPECT_EQ(2, state.top());
  state.pushNil();
  // Takes the nil off the top and overwrites position 1 with it, so the height is back to two.
  state.replace(1); // nil, "two"
  EXPECT_TRUE(state.isNil(1));
  EXPECT_FALSE(state.isNil(5)); // absent is not nil
  state.setTop(0);
  // Upvalue positions count down from the globals index: -10002 - 1 = -10003.
  EXPECT_EQ(LuaState::upValueIndex(1), -10003);
  EXPECT_EQ(0, state.status());
}

TEST(LuaState, TestsAndCheckedConversions) {
  LuaState state;
  state.pushString("12");
  state.pushNumber(12);
  // The tests follow Lua's rule that a numeric string counts as a number and a number as a string.
  // The conversions below are stricter and ask for the exact type, so isNumber being true does not
  // mean that toNumber will succeed.
  EXPECT_TRUE(state.isNumber(1));
  EXPECT_TRUE(state.isString(2));
  // The lambda runs at once and returns the error text, or an empty string if nothing was thrown,
  // which then fails the comparison. No Lua function is running, so the message says that there is
  // no call stack.
  EXPECT_EQ("Excepted type NUMBER at stack position 1 but found STRING (call stack not available)",
            std::string([&] {
              try {
                state.toNumber(1);
              } catch (const LuaException& e) {
                return str(e.getMessage().format());
              }
              return std::string();
            }()));
  EXPECT_THROW(state.toString(2), LuaException);
  EXPECT_THROW(state.toBoolean(1), LuaException);
  EXPECT_EQ(12.0f, state.toNumber(2));
  EXPECT_STREQ("12", state.toString(1));

  // A position above the top reports INVALID; the position is given as passed.
  try {
    state.checkType(-7, LuaState::TYPE_TABLE);
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ("Excepted type TABLE at stack position -7 but found INVALID (call stack not available)",
              str(e.getMessage().format()));
  }
  try {
    state.toCFunction(1);
    FAIL();
  } catch (const LuaException& e) {
    // This message names a C-function, which is not one of the Lua types, and it carries no remark
    // about the call stack.
    EXPECT_EQ("Excepted type C-function at stack position 1 but found STRING", str(e.getMessage().format()));
  }
  state.pushCFunction(&LuaState::handleError);
  EXPECT_TRUE(state.isCFunction(-1));
  EXPECT_EQ(&LuaState::handleError, state.toCFunction(-1));

  int x = 0;
  state.pushLightUserData(&x);
  EXPECT_TRUE(state.isLightUserData(-1));
  // Light user data passes the general test but not the general conversion, which requires full
  // user data.
  EXPECT_TRUE(state.isUserData(-1));
  EXPECT_EQ(&x, state.toLightUserData(-1));
  EXPECT_THROW(state.toUserData(-1), LuaException);

  // Clears the values from above, so that positions 1 and 2 below are the two new numbers.
  state.setTop(0);
  state.pushNumber(1);
  state.pushNumber(2);
  EXPECT_TRUE(state.lessThan(1, 2));
  EXPECT_FALSE(state.equal(1, 2));
  EXPECT_FALSE(state.rawEqual(1, 2));
  EXPECT_TRUE(state.rawEqual(1, 1));
}

TEST(LuaState, PushStringKeepsBytesAfterZero) {
  LuaState state;
  // The length is given explicitly because a plain literal would end at its zero byte. Both the
  // member and the static form must keep all bytes.
  state.pushString(lang::String("a\0b", 3));
  size_t len = 0;
  lua_tolstring(state.getState(), -1, &len);
  EXPECT_EQ(3u, len);
  LuaState::pushString(state.getState(), lang::String("xy\0z", 4));
  lua_tolstring(state.getState(), -1, &len);
  EXPECT_EQ(4u, len);
}

TEST(LuaState, TablesOnTheStack) {
  LuaState state;
  state.newTable();
  state.pushString("k");
  state.pushNumber(5);
  // Consumes the key and the value, leaving the table alone at position 1.
  state.setTable(1);
  state.pushString("k");
  state.rawGet(1);
  EXPECT_EQ(5.0f, state.toNumber(-1));
  state.pop(1);
  state.pushString("v");
  state.rawSetI(1, 1);
  state.rawGetI(1, 1);
  EXPECT_STREQ("v", state.toString(-1));
  state.pop(1);
  // A nil key starts the traversal. Each step replaces the key with the next key and its value.
  state.pushNil();
  int count = 0;
  while (state.next(1)) {
    ++count;
    // Removes just the value: the key has to stay on the stack, as next continues from it.
    state.pop(1);
  }
  // The two entries are "k" and the index 1.
  EXPECT_EQ(2, count);
  state.pushNumber(3);
  EXPECT_THROW(state.getTable(-1), LuaException);
  EXPECT_THROW(state.rawSet(-1), LuaException);
}

TEST(LuaState, CompileSyntaxErrorLeavesStack) {
  LuaState state;
  // A marker below the failing compile: it must be the sole value left and keep its content.
  state.pushNumber(42);
  std::string text = errorOf(state, "x = = 1", "t.lua");
  EXPECT_EQ(0u, text.find("Error while compiling Lua: ")) << text;
  EXPECT_NE(std::string::npos, text.find("t.lua")) << text;
  EXPECT_NE(std::string::npos, text.find(":1:")) << text;
  EXPECT_EQ(1, state.top());
  EXPECT_EQ(42.0f, state.toNumber(1));
}

TEST(LuaState, RuntimeErrorCarriesCallStack) {
  LuaState state;
  std::string text = errorOf(state,
                             "local function f()\n"
                             "  local x = nil\n"
                             "  return x + 1\n"
                             "end\n"
                             "f()\n",
                             "t.lua");
  EXPECT_NE(std::string::npos, text.find("attempt to perform arithmetic")) << text;
  EXPECT_NE(std::string::npos, text.find("\nCall stack:\nt.lua(3)\nt.lua(5)\n(end)\n")) << text;
  EXPECT_EQ(0, state.top());
}

TEST(LuaState, AScriptsErrorArrivesAsWrittenWithItsCallStack) {
  LuaState state;
  // Backslashes pass through two layers of escaping: four in the C++ source are two in the Lua
  // source and one in the error text. Values that are neither strings nor numbers are described by
  // their type.
  struct {
    const char* script;
    const char* expected;
  } cases[] = {
      // The message only, followed by the stack of the function that called error.
      {"error('boom')", "boom\nCall stack:\nt.lua(1)\n(end)\n"},
      // error's level argument does not replace the message.
      {"error('m', 2)", "m\nCall stack:\nt.lua(1)\n(end)\n"},
      // Text is never read as a message pattern, nor escaped: braces, a
      // backslash and percent signs arrive as written.
      {"error('a {0} b \\\\ c {1,x} 100% %s')", "a {0} b \\ c {1,x} 100% %s\nCall stack:\nt.lua(1)\n(end)\n"},
      {"error('{0} and \\\\ and {x}')", "{0} and \\ and {x}\nCall stack:\nt.lua(1)\n(end)\n"},
      {"error()", "(error object is a nil value)\nCall stack:\nt.lua(1)\n(end)\n"},
      {"error({})", "(error object is a table value)\nCall stack:\nt.lua(1)\n(end)\n"},
      {"error(12)", "12\nCall stack:\nt.lua(1)\n(end)\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, errorOf(state, c.script)) << c.script;
}

TEST(LuaState, TextsFromOutsideArriveAsTheyCameAndTheirLineEscapesTheirControls) {
  // A script's error, the chunk's name and the file's text that Lua quotes
  // arrive in the error as they came; the line that prints the error
  // (lang::controlsEscaped) shows its control bytes, bytes that are no UTF-8
  // and direction marks escaped, its backslashes and printable UTF-8 as
  // they are, all on one line.
  const struct {
    const char* what;
    const char* name;
    const char* script;
    std::string error, line;
  } cases[] = {
      {"a script's error", "t.lua",
       "error('raw:\\27[31m\\7\\13\\255\\226\\128\\174 spelt:\\\\x1B back:\\\\ caf\\195\\169 two\\nlines')",
       "raw:\x1b[31m\x07\r\xff\xe2\x80\xae spelt:\\x1B back:\\ caf\xc3\xa9 two\nlines\nCall stack:\nt.lua(1)\n(end)\n",
       "raw:\\x1B[31m\\x07\\r\\xFF\\u{202E} spelt:\\x1B back:\\ caf\xc3\xa9 two\\nlines\\nCall stack:\\nt.lua(1)\\n(end)\\n"},
      {"a chunk's name in the call stack", "odd\x1b[7m\\x.lua", "error('boom')",
       "boom\nCall stack:\nodd\x1b[7m\\x.lua(1)\n(end)\n", "boom\\nCall stack:\\nodd\\x1B[7m\\x.lua(1)\\n(end)\\n"},
      {"a chunk's name and Lua's words", "odd\x1b[7m\\x.lua", "local x = nil\nx()",
       "[string \"odd\x1b[7m\\x.lua\"]:2: attempt to call local 'x' (a nil value)\nCall stack:\n"
       "odd\x1b[7m\\x.lua(2)\n(end)\n",
       "[string \"odd\\x1B[7m\\x.lua\"]:2: attempt to call local 'x' (a nil value)\\nCall stack:\\n"
       "odd\\x1B[7m\\x.lua(2)\\n(end)\\n"},
      {"the file's text in a compile error", "odd\x1b[7m\\x.lua", "x = '\x1b[31m\\\\x1B\n",
       "Error while compiling Lua: [string \"odd\x1b[7m\\x.lua\"]:1: unfinished string near ''\x1b[31m\\x1B'",
       "Error while compiling Lua: [string \"odd\\x1B[7m\\x.lua\"]:1: unfinished string near ''\\x1B[31m\\x1B'"},
      {"a backslash that Lua quotes", "a\\b.lua", "x = \\",
       "Error while compiling Lua: [string \"a\\b.lua\"]:1: unexpected symbol near '\\'",
       "Error while compiling Lua: [string \"a\\b.lua\"]:1: unexpected symbol near '\\'"},
      {"plain text", "t.lua", "error('plain text')", "plain text\nCall stack:\nt.lua(1)\n(end)\n",
       "plain text\\nCall stack:\\nt.lua(1)\\n(end)\\n"},
  };
  for (const auto& c : cases) {
    // A fresh state for each row keeps one failure from influencing the next.
    LuaState state;
    const std::string error = errorOf(state, c.script, c.name);
    EXPECT_EQ(c.error, error) << c.what;
    // The length is passed along, so the conversion does not rely on a terminator.
    const std::string line = str(lang::controlsEscaped(lang::String(error.data(), static_cast<int>(error.size()))));
    EXPECT_EQ(c.line, line) << c.what;
    // A second check that does not depend on the expected line: none of these raw bytes may remain
    // in it.
    for (const char* raw : {"\x1b", "\x07", "\r", "\n", "\xff", "\xe2\x80\xae"})
      EXPECT_EQ(std::string::npos, line.find(raw)) << c.what;
  }
}

TEST(LuaState, AnErrorTooLongKeepsItsStartAndDropsItsEnd) {
  // The text holds 1999 bytes at most: the error value's first 1999 bytes,
  // then as much of the call stack as fits, each cut at its end.
  const std::string deep = "local function r(n, s) if n == 0 then error(s) end r(n - 1, s) end\n";
  const std::string stack = "\nCall stack:\n" + [] {
    std::string lines;
    for (int i = 0; i < 10; ++i)
      lines += "t.lua(1)\n";
    return lines;
  }() + "(end)\n";
  const std::string name(600, 'n');
  // The limit works out as follows: 1950 bytes of message leave 49 for the trace, which is cut
  // there. With 1999 - 109 = 1890 bytes of message the trace just fits. Of the chunk name of 600
  // characters, 496 are kept, followed by its line number.
  const struct {
    const char* what;
    std::string name, script, expected;
  } cases[] = {
      {"a long error", "t.lua", "error(string.rep('v', 2500))", std::string(1999, 'v')},
      {"a long error of control bytes", "t.lua", "error(string.rep('\\27', 2500))", std::string(1999, '\x1b')},
      {"a long call stack", "t.lua", deep + "r(20, string.rep('v', 1950))",
       (std::string(1950, 'v') + stack).substr(0, 1999)},
      {"an error that just leaves room for the call stack", "t.lua",
       deep + "r(20, string.rep('v', " + std::to_string(1999 - stack.size()) + "))",
       std::string(1999 - stack.size(), 'v') + stack},
      // A chunk's name too long for a call-stack line keeps its start.
      {"a long chunk name", name, "error('boom')", "boom\nCall stack:\n" + name.substr(0, 496) + "(1)\n(end)\n"},
  };
  for (const auto& c : cases) {
    LuaState state;
    EXPECT_EQ(c.expected, errorOf(state, c.script.c_str(), c.name.c_str())) << c.what;
  }
}

TEST(LuaState, ScriptPcallSeesErrorValueUnchanged) {
  LuaState state;
  // pcall must see the value that was raised and not the text prepared for C++: the table is the
  // same object, and 5 is still a number.
  run(state,
      "local t = {code = 7}\n"
      "ok1, e1 = pcall(error, 'plain')\n"
      "ok2, e2 = pcall(function() error(t) end)\n"
      "same = (e2 == t)\n"
      "ok3, e3 = pcall(error, 5)\n"
      "k3 = type(e3)\n");
  LuaTable* g = state.globals();
  EXPECT_FALSE(g->getBoolean("ok1"));
  EXPECT_EQ("plain", str(g->getString("e1")));
  EXPECT_TRUE(g->getBoolean("same"));
  EXPECT_EQ("number", str(g->getString("k3")));
  // The state goes on working after the caught errors.
  EXPECT_EQ("after\nCall stack:\nt.lua(1)\n(end)\n", errorOf(state, "error('after')"));
}

TEST(LuaState, CallingNilReportsLuaError) {
  LuaState state;
  lua_State* L = state.getState();
  // The global does not exist, so this pushes nil, which is then called.
  lua_getglobal(L, "missing");
  try {
    state.call(0, 0);
    FAIL();
  } catch (const LuaException& e) {
    std::string text = str(e.getMessage().format());
    EXPECT_NE(std::string::npos, text.find("attempt to call a nil value")) << text;
  }
  EXPECT_EQ(0, state.top());
}

TEST(LuaState, CallWithResults) {
  LuaState state;
  run(state, "function add(a, b) return a + b, a * b end");
  lua_State* L = state.getState();
  lua_getglobal(L, "add");
  state.pushNumber(3);
  state.pushNumber(4);
  // Takes the function and its two arguments off the stack and leaves the two results, 3 + 4 and 3
  // * 4, in their place.
  state.call(2, 2);
  // Ends the test on a wrong count, since the positions read below would mean nothing then.
  ASSERT_EQ(2, state.top());
  EXPECT_EQ(7.0f, state.toNumber(1));
  EXPECT_EQ(12.0f, state.toNumber(2));
}

TEST(LuaState, PanicOutsideProtectedCall) {
  LuaState state;
  lua_State* L = state.getState();
  // An error raised outside every protected call goes to the panic function.
  lua_getglobal(L, "error");
  lua_pushstring(L, "outside");
  try {
    // Goes around the state's own protected call. Lua ends the process when a panic function
    // returns, so the one installed here has to leave by throwing.
    lua_call(L, 1, 0);
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ("outside (call stack not available)", str(e.getMessage().format()));
  }
  // The exception jumped out of Lua in mid-call, so the stack is reset by hand before the state is
  // used again.
  lua_settop(L, 0);
  // The state is still usable.
  run(state, "x = 1");
  EXPECT_EQ(1.0f, state.globals()->getNumber("x"));
}

TEST(LuaState, Environments) {
  LuaState state;
  LuaTable env(&state);
  // Globals assigned by the chunk land in the given table, and the state's real globals stay
  // untouched.
  run(state, "a = 5", "env.lua", &env);
  EXPECT_EQ(5.0f, env.getNumber("a"));
  EXPECT_TRUE(state.globals()->isNil("a"));

  // Compiles without running and leaves the chunk at position 1. The table pushed next becomes its
  // environment and is taken off the stack again.
  luaL_loadstring(state.getState(), "b = 1");
  LuaState::pushTable(state.getState(), &env);
  state.setFEnv(1);
  state.getFEnv(1);
  EXPECT_TRUE(lua_rawequal(state.getState(), -1, -1));
  // The handle outlives the stack entry popped below. After the chunk has run, it shows that the
  // assignment went to the environment read back from the function.
  LuaTable got = state.toTable(-1);
  state.pop(1);
  state.call(0, 0);
  EXPECT_EQ(1.0f, got.getNumber("b"));
  // The stack is empty again, so position 1 is now a number, which cannot be given an environment.
  state.pushNumber(1);
  state.newTable();
  EXPECT_THROW(state.setFEnv(1), LuaException);
}

TEST(LuaState, StackRestore) {
  LuaState state;
  state.pushNumber(1);
  {
    // Remembers the height on construction and goes back to it when the block ends, dropping the 2
    // and the 3.
    lua::LuaStackRestore restore(&state);
    state.pushNumber(2);
    state.pushNumber(3);
  }
  EXPECT_EQ(1, state.top());
  try {
    lua::LuaStackRestore restore(state.getState());
    state.pushNumber(2);
    // Throws because the value is a number, so the height must be restored while the exception
    // unwinds the block.
    state.toString(-1);
  } catch (const LuaException&) {
  }
  EXPECT_EQ(1, state.top());
}

TEST(LuaState, IncorrectTypeAndThisPointer) {
  LuaState state;
  try {
    // Fails whatever lies at the position: the stack is empty here.
    state.incorrectType(2);
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ("Incorrect table type at stack position 2  (call stack not available)", str(e.getMessage().format()));
  }
  state.pushNumber(1);
  try {
    LuaState::getThisPtr(state.getState(), 1);
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ("Failed to get this pointer because value at stack index 1 is NUMBER  (call stack not available)",
              str(e.getMessage().format()));
  }
  // Sits at position 2, above the number used before. It has no entry 0 yet, which gives a
  // different message from a value that is no table.
  state.newTable();
  try {
    LuaState::getThisPtr(state.getState(), 2);
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ("Failed to get this pointer because table at stack index 2 has no user data zero element  (call "
              "stack not available)",
              str(e.getMessage().format()));
  }
  int x;
  state.pushLightUserData(&x);
  // Stores the pointer as entry 0 and removes it from the stack. Only the address of x matters,
  // not its value.
  state.rawSetI(2, 0);
  EXPECT_EQ(&x, LuaState::getThisPtr(state.getState(), 2));
  // The number and the table are still there, and neither the failed calls nor the successful one
  // left anything behind.
  EXPECT_EQ(2, state.top());
}

TEST(LuaState, StackTraceIsCutToTenLevelsAndBuffer) {
  LuaState state;
  std::string text = errorOf(state,
                             "local function r(n) if n == 0 then error('deep') end r(n - 1) end\n"
                             "r(20)\n");
  size_t lines = 0;
  for (size_t p = text.find("t.lua(1)"); p != std::string::npos; p = text.find("t.lua(1)", p + 1))
    ++lines;
  EXPECT_EQ(10u, lines) << text;
  EXPECT_EQ("(end)\n", text.substr(text.size() - 6));

  // The buffer holds 23 characters and a terminator: 7 for "message" and 16 for as much of the
  // added text as fits.
  char small[24] = "message";
  lua_State* L = state.getState();
  LuaState::appendStackTrace(small, sizeof(small), L);
  EXPECT_EQ(std::string("message (call stack not"), small); // cut, still terminated
}

TEST(LuaState, FunctionHandles) {
  LuaState state;
  run(state, "count = 0 function inc() count = count + 1 end function bad() error('bad') end");
  lua_State* L = state.getState();
  lua_getglobal(L, "inc");
  // The handle keeps its own hold on the function, so it can still be called after the stack entry
  // is popped.
  lua::LuaFunction inc = state.toFunction(-1);
  state.pop(1);
  inc();
  lua::LuaFunction copy(inc);
  copy();
  // The original and its copy each ran the same function once.
  EXPECT_EQ(2.0f, state.globals()->getNumber("count"));
  // Pushes the function the handle refers to, and the caller has to pop it.
  copy.getRef();
  EXPECT_TRUE(state.isFunction(-1));
  state.pop(1);

  lua_getglobal(L, "bad");
  lua::LuaFunction bad;
  // Fills an existing handle instead of returning a new one.
  state.toValue(-1, bad);
  state.pop(1);
  EXPECT_THROW(bad(), LuaException);
  EXPECT_EQ(0, state.top());

  lua::LuaFunction empty;
  // A handle without a function and a null pointer are both pushed as nil.
  LuaState::pushFunction(L, &empty);
  EXPECT_TRUE(state.isNil(-1));
  LuaState::pushFunction(L, nullptr);
  EXPECT_TRUE(state.isNil(-1));
  state.pushNumber(1);
  EXPECT_THROW(state.toFunction(-1), LuaException);
}

TEST(LuaState, CoroutineStates) {
  LuaState state;
  run(state, "function gen() coroutine.yield() x = 3 end function fails() error('in coroutine') end");
  LuaState* thread = state.newThread();
  lua_State* T = thread->getState();
  // The function goes on the coroutine's own stack, because that is where resume looks for it.
  lua_getglobal(T, "gen");
  EXPECT_EQ(1, thread->resume(0));
  EXPECT_EQ(LUA_YIELD, thread->status());
  EXPECT_EQ(0, thread->resume(0));
  EXPECT_EQ(3.0f, state.globals()->getNumber("x"));
  // The coroutine and the main state share one globals table, so x is visible through both.
  EXPECT_EQ(3.0f, thread->globals()->getNumber("x"));
  // The caller owns the wrapper that newThread returns and deletes it.
  delete thread;

  LuaState* failing = state.newThread();
  lua_getglobal(failing->getState(), "fails");
  try {
    failing->resume(0);
    FAIL();
  } catch (const LuaException& e) {
    // An error inside a coroutine leaves resume as a LuaException, with the message first and its
    // call stack after it.
    EXPECT_EQ(0u, str(e.getMessage().format()).find("in coroutine\nCall stack:\n"));
  }
  delete failing;
}

TEST(LuaState, CompileFromStream) {
  LuaState state;
  // 6 bytes here and 600 lines of 10 bytes make 6006, so the text takes several reads. A block
  // lost or read twice would change the final count or break the syntax.
  std::string text = "x = 0\n";
  for (int i = 0; i < 600; ++i)
    text += "x = x + 1\n"; // several 2048-byte blocks
  io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
  LuaTable env(&state);
  // Compiles and also runs the chunk in the given environment, as the value of x shows.
  state.compile(&in, in.available(), "stream.lua", &env);
  EXPECT_EQ(600.0f, env.getNumber("x"));
  // A size below the stream's length stops there.
  io::ByteArrayInputStream part(text.data(), static_cast<int>(text.size()));
  LuaTable env2(&state);
  // 36 bytes hold the first line and three increments, so the cut falls on a line end and x ends
  // at 3.
  state.compile(&part, 6 + 10 * 3, "part.lua", &env2);
  EXPECT_EQ(3.0f, env2.getNumber("x"));
  // A stream that cannot tell its size is read to its end.
  io::ByteArrayInputStream all(text.data(), static_cast<int>(text.size()));
  LuaTable env3(&state);
  state.compile(&all, -1, "all.lua", &env3);
  EXPECT_EQ(600.0f, env3.getNumber("x"));
  EXPECT_EQ(0, state.top());
}
