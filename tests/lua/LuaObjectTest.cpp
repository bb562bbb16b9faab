/*
 * Tests how C++ objects expose member functions to Lua scripts and call script functions in
 * return. A test object registers typed natives, whose arguments and results are converted, and
 * raw natives, which work on the Lua stack themselves, and publishes its table as a global.
 * Scripts then call it, and the tests read the outcome from its fields or from the script's
 * globals. Much of the rest concerns errors: which exception type reaches C++, what a script's
 * pcall sees, and whether the stack is empty again afterwards. Coroutines and several states
 * living side by side are covered too.
 */
#include "LuaTestUtil.h"

#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using lua::LuaException;
using lua::LuaObject;
using lua::LuaState;
using lua::LuaTable;
using luatest::errorOf;
using luatest::run;
using luatest::str;

namespace {

/** A native object with typed and raw natives, published as the global "n". */
class Natives : public LuaObject {
public:
  // Raised by the take natives and by count, so a test can tell whether the member ran at all
  // after its arguments were checked.
  int calls = 0;
  int lastInt = 0;
  unsigned char lastByte = 0;
  bool lastBool = false;
  float lastFloat = 0;
  lang::String lastString;
  // The message of the error caught in runFailingChunk, kept for the test to inspect after the
  // script has ended.
  std::string caught;
  // Starts at -1 because 0 is a possible argument count, so a raw native that did not run can be
  // told from one called without arguments.
  int rawTop = -1;

  // Fills the object's table with natives and then stores it as a global, so scripts run after
  // construction find them as n.takeInt and so on. The tests declare the object after its
  // LuaState, which makes it go first at the end of the scope.
  explicit Natives(LuaState* s) : LuaObject(s) {
    registerMethod("takeInt", this, &Natives::takeInt);
    registerMethod("takeByte", this, &Natives::takeByte);
    registerMethod("takeBool", this, &Natives::takeBool);
    registerMethod("takeString", this, &Natives::takeString);
    registerMethod("takeStringNumber", this, &Natives::takeStringNumber);
    registerMethod("add", this, &Natives::add);
    registerMethod("isPositive", this, &Natives::isPositive);
    registerMethod("echo", this, &Natives::echo);
    registerMethod("emptyTable", this, &Natives::emptyTable);
    registerMethod("makeTable", this, &Natives::makeTable);
    registerMethod("count", this, &Natives::count);
    // The same member under a second name: both entries must lead to the one function.
    registerMethod("alias", this, &Natives::count);
    registerMethod("constName", this, &Natives::constName);
    // A pointer to a virtual member dispatches at the call, so a derived object's override runs
    // although the base class registers it.
    registerMethod("who", this, &Natives::who);
    registerMethod("throwLang", this, &Natives::throwLang);
    registerMethod("throwIO", this, &Natives::throwIO);
    registerMethod("throwStd", this, &Natives::throwStd);
    // The natives registered this way get the LuaState, read their arguments from its stack and
    // return the number of results they pushed.
    registerLuaMethod("raw", this, &Natives::raw);
    registerLuaMethod("runFailingChunk", this, &Natives::runFailingChunk);
    registerLuaMethod("callBack", this, &Natives::callBack);
    s->globals()->setTable("n", this);
  }

  void takeInt(int v) {
    ++calls;
    lastInt = v;
  }
  void takeByte(unsigned char v) {
    ++calls;
    lastByte = v;
  }
  void takeBool(bool v) {
    ++calls;
    lastBool = v;
  }
  void takeString(lang::String v) {
    ++calls;
    lastString = v;
  }
  void takeStringNumber(const lang::String& s, float f) {
    ++calls;
    lastString = s;
    lastFloat = f;
  }
  float add(float a, float b) { return a + b; }
  bool isPositive(float a) { return a > 0; }
  lang::String echo(lang::String s) { return s + "!"; }
  // A table handle that refers to no table, which the Results test expects to reach the script as
  // nil.
  LuaTable emptyTable() { return LuaTable(); }
  LuaTable makeTable() {
    LuaTable t(luaState());
    t.setNumber("v", 11);
    return t;
  }
  void count() { ++calls; }
  lang::String constName() const { return "const"; }
  virtual lang::String who() { return "base"; }
  void throwLang() { lang::throwError(lang::Exception(lang::Format("native failed {0}", 7))); }
  // The placeholders are numbered, so the arguments need not follow the order of the text: {1}
  // takes 4 and {0} takes f.dat, giving "Failed to read 4 bytes from f.dat".
  void throwIO() { lang::throwError(io::IOException(lang::Format("Failed to read {1} bytes from {0}", "f.dat", 4))); }
  void throwStd() { throw std::runtime_error("std failure"); }

  /** Returns its argument count and its arguments doubled. */
  int raw(LuaState* s) {
    // Read before anything is pushed, because each push in the loop raises the top.
    int n = s->top();
    rawTop = n;
    // Arguments stay at positions 1 to n while the results pile up above them. With 2 and 5 the
    // stack ends as 2, 5, 4, 10, and returning 2 hands the upper two values to the script.
    for (int i = 1; i <= n; ++i)
      s->pushNumber(s->toNumber(i) * 2);
    return n;
  }

  /** Runs a failing chunk, catches the error and returns into the running script. */
  int runFailingChunk(LuaState* s) {
    try {
      luatest::run(*s, "local t = nil\nreturn t.x\n", "inner.lua");
    } catch (const LuaException& e) {
      caught = str(e.getMessage().format());
    }
    // Fails while compiling, so the second way for a chunk to fail is also taken inside a running
    // native.
    try {
      luatest::run(*s, "syntax error here", "inner2.lua");
    } catch (const LuaException&) {
    }
    // Reached after both errors were caught: the native must still be able to push a result and
    // return normally.
    s->pushString("continued");
    return 1;
  }

  /** Calls the script function given as argument 1 with argument 2, returns its result. */
  int callBack(LuaState* s) {
    // Copies the function and its argument to the top, since the call consumes what it uses. The
    // single result then lies above the originals and is returned.
    s->push(1);
    s->push(2);
    // Nothing is caught here, so an error in the script function passes through this native to the
    // outer caller.
    s->call(1, 1);
    return 1;
  }
};

class Derived : public Natives {
public:
  // The base constructor does all the registering, and the override below still has to be found
  // through it.
  explicit Derived(LuaState* s) : Natives(s) {}
  lang::String who() override { return "derived"; }
};

std::string globalString(LuaState& s, const char* name) { return str(s.globals()->getString(name)); }

} // namespace

TEST(LuaObject, TableEntries) {
  LuaState state;
  Natives n(&state);
  lua_State* L = state.getState();
  // Puts the object's table at position 1, where the checks below expect it.
  LuaState::pushTable(L, &n);
  state.rawGetI(1, 0);
  EXPECT_TRUE(state.isLightUserData(-1));
  // The pointer is converted to LuaObject before it becomes void, because entry 0 holds the
  // address of that base and a derived object's address need not be the same in general.
  EXPECT_EQ(static_cast<void*>(static_cast<LuaObject*>(&n)), state.toLightUserData(-1));
  EXPECT_EQ(static_cast<void*>(static_cast<LuaObject*>(&n)), LuaState::getThisPtr(L, 1));
  state.pop(1);
  lua_getfield(L, 1, "_G");
  EXPECT_TRUE(lua_rawequal(L, -1, LUA_GLOBALSINDEX));
  state.pop(1);
  lua_getfield(L, 1, "this");
  // The entry "this" is the table itself, compared without metamethods.
  EXPECT_TRUE(lua_rawequal(L, -1, 1));
  state.setTop(0);
}

// A number becomes an int by dropping its fraction toward zero, and values out of range,
// infinities included, stop at the nearest int limit. NaN becomes 0. The smallest int is written
// as -2147483647 - 1 because the literal 2147483648 does not fit an int.
TEST(LuaObject, ArgumentConversions) {
  LuaState state;
  Natives n(&state);
  struct {
    const char* call;
    int expectInt;
  } ints[] = {{"n.takeInt(2.9)", 2},          {"n.takeInt(-2.9)", -2},         {"n.takeInt(7)", 7},
              {"n.takeInt(1e10)", 2147483647}, {"n.takeInt(-1e10)", -2147483647 - 1},
              {"n.takeInt(0/0)", 0},           {"n.takeInt(1/0)", 2147483647}, {"n.takeInt(-1/0)", -2147483647 - 1}};
  for (const auto& c : ints) {
    run(state, c.call);
    EXPECT_EQ(c.expectInt, n.lastInt) << c.call;
  }
  // Bytes wrap around where ints stop at their limits: 300 - 256 = 44, and -1 becomes 255.
  struct {
    const char* call;
    int expectByte;
  } bytes[] = {{"n.takeByte(300)", 44}, {"n.takeByte(256)", 0}, {"n.takeByte(-1)", 255}, {"n.takeByte(65.7)", 65},
               {"n.takeByte(0/0)", 0}};
  for (const auto& c : bytes) {
    run(state, c.call);
    EXPECT_EQ(c.expectByte, n.lastByte) << c.call;
  }
  run(state, "n.takeBool(true)");
  EXPECT_TRUE(n.lastBool);
  run(state, "n.takeBool(false)");
  EXPECT_FALSE(n.lastBool);
  // The doubled backslash leaves the escape to Lua, which builds a string of five bytes. The
  // native receives the part before the zero byte, so its length is 2.
  run(state, "n.takeString('ab\\0cd')");
  EXPECT_EQ(2, n.lastString.length());
  EXPECT_EQ("ab", str(n.lastString));
  // Surplus arguments are ignored, whatever their type.
  run(state, "n.takeStringNumber('s', 1.5, 'ignored', {})");
  EXPECT_EQ("s", str(n.lastString));
  EXPECT_EQ(1.5f, n.lastFloat);
  EXPECT_EQ(0, state.top());
}

// Natives do not take Lua's usual coercions: '5' is no number and 1 is no string. A missing
// argument is reported as INVALID, in contrast to an explicit nil, and a colon call fails because
// the table itself becomes argument 1.
TEST(LuaObject, ConversionErrorsLeaveMemberUncalled) {
  LuaState state;
  Natives n(&state);
  struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"n.takeStringNumber('a', '5')", "Excepted type NUMBER at stack position 2 but found STRING"},
      {"n.takeStringNumber('a')", "Excepted type NUMBER at stack position 2 but found INVALID"},
      {"n.takeStringNumber(1, 2)", "Excepted type STRING at stack position 1 but found NUMBER"},
      {"n.takeBool(nil)", "Excepted type BOOLEAN at stack position 1 but found NIL"},
      {"n.takeInt('3')", "Excepted type NUMBER at stack position 1 but found STRING"},
      {"n:takeInt(3)", "Excepted type NUMBER at stack position 1 but found TABLE"},
  };
  for (const auto& c : cases) {
    std::string text = errorOf(state, c.call);
    // Position 0 means that the message begins with the expected text, with no chunk name or line
    // put in front.
    EXPECT_EQ(0u, text.find(c.expected)) << c.call << " gave " << text;
    EXPECT_NE(std::string::npos, text.find("\nCall stack:\nt.lua(1)\n(end)\n")) << text;
  }
  // Arguments are checked before the member is called. Even 'a' followed by a bad second argument
  // must not lead to a partial call.
  EXPECT_EQ(0, n.calls);
  // A native without parameters ignores the colon's table.
  run(state, "n:count()");
  EXPECT_EQ(1, n.calls);
}

TEST(LuaObject, TypeErrorCarriesScriptLine) {
  LuaState state;
  Natives n(&state);
  std::string text = errorOf(state,
                             "local a = 1\n"
                             "local b = 2\n"
                             "n.takeInt('x')\n",
                             "t.lua");
  EXPECT_EQ("Excepted type NUMBER at stack position 1 but found STRING\nCall stack:\nt.lua(3)\n(end)\n", text);
}

// Runs one native for each kind of result. The last script line counts values with select('#',
// ...), which shows that a void native returns no value at all, as opposed to one nil.
TEST(LuaObject, Results) {
  LuaState state;
  Natives n(&state);
  run(state,
      "sum = n.add(1.5, 2)\n"
      "pos = n.isPositive(3)\n"
      "neg = n.isPositive(-3)\n"
      "e = n.echo('hi')\n"
      "emptyIsNil = (n.emptyTable() == nil)\n"
      "tv = n.makeTable().v\n"
      "c = n.constName()\n"
      "nothing = select('#', n.count())\n");
  EXPECT_EQ(3.5f, state.globals()->getNumber("sum"));
  EXPECT_TRUE(state.globals()->getBoolean("pos"));
  // Checked separately from the value, to make sure that a real false arrived and the global is
  // not merely absent.
  EXPECT_TRUE(state.globals()->isBoolean("neg"));
  EXPECT_FALSE(state.globals()->getBoolean("neg"));
  EXPECT_EQ("hi!", globalString(state, "e"));
  EXPECT_TRUE(state.globals()->getBoolean("emptyIsNil"));
  EXPECT_EQ(11.0f, state.globals()->getNumber("tv"));
  EXPECT_EQ("const", globalString(state, "c"));
  EXPECT_EQ(0.0f, state.globals()->getNumber("nothing"));
}

TEST(LuaObject, VirtualOverrideAndTwoNames) {
  LuaState state;
  Derived d(&state);
  run(state, "w = n.who() n.count() n.alias()");
  EXPECT_EQ("derived", globalString(state, "w"));
  EXPECT_EQ(2, d.calls);
}

TEST(LuaObject, RawNatives) {
  LuaState state;
  Natives n(&state);
  run(state, "a, b = n.raw(2, 5)");
  // The native's stack holds just its own arguments, so the top equals the argument count.
  EXPECT_EQ(2, n.rawTop);
  EXPECT_EQ(4.0f, state.globals()->getNumber("a"));
  EXPECT_EQ(10.0f, state.globals()->getNumber("b"));
  // Script, native and script again: 41 goes through callBack into the Lua function and comes back
  // as 42.
  run(state, "r = n.callBack(function(x) return x + 1 end, 41)");
  EXPECT_EQ(42.0f, state.globals()->getNumber("r"));
}

TEST(LuaObject, NativeExceptionsKeepTheirType) {
  LuaState state;
  Natives n(&state);
  // A C++ exception thrown in a native must leave run with its own type. The separate LuaException
  // handler reports the case where it was turned into a script error on the way.
  try {
    run(state, "local x = 1\nn.throwLang()\n");
    FAIL();
  } catch (const LuaException&) {
    FAIL() << "arrived as LuaException";
  } catch (const lang::Exception& e) {
    EXPECT_EQ("native failed 7", str(e.getMessage().format()));
  }
  try {
    run(state, "n.throwIO()");
    FAIL();
  } catch (const io::IOException& e) {
    EXPECT_EQ("Failed to read 4 bytes from f.dat", str(e.getMessage().format()));
  }
  try {
    run(state, "n.throwStd()");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("std failure", e.what());
  }
  // Three exceptions have left scripts by now, and none may leave values on the stack.
  EXPECT_EQ(0, state.top());
  // Through a nested native call into Lua as well.
  try {
    // The exception starts in the inner native, crosses the Lua function and callBack, and then
    // leaves the outer script, still as an IOException.
    run(state, "n.callBack(function() n.throwIO() end, 1)");
    FAIL();
  } catch (const io::IOException& e) {
    EXPECT_EQ("Failed to read 4 bytes from f.dat", str(e.getMessage().format()));
  }
}

TEST(LuaObject, ScriptPcallReceivesNativeMessage) {
  LuaState state;
  Natives n(&state);
  // Inside a script, a native's exception is an ordinary error whose value is the message text, so
  // pcall can catch it. A failed argument check behaves the same way.
  run(state,
      "ok, msg = pcall(n.throwLang)\n"
      "ok2, msg2 = pcall(n.takeInt, 'x')\n");
  EXPECT_FALSE(state.globals()->getBoolean("ok"));
  EXPECT_EQ("native failed 7", globalString(state, "msg"));
  EXPECT_EQ(0u, globalString(state, "msg2").find("Excepted type NUMBER at stack position 1 but found STRING"));
  // An exception caught by a script is not rethrown later for another error.
  std::string text = errorOf(state, "local ok = pcall(n.throwLang)\nerror('later')\n");
  // The whole text is compared: it must contain neither the earlier native message nor its
  // position.
  EXPECT_EQ("later\nCall stack:\nt.lua(2)\n(end)\n", text);
  // A script that re-raises the caught text raises a script error of its own.
  try {
    // The successful n.count() between the pcall and the assert puts another native call after the
    // caught exception. Lua's assert adds the position, hence ":3:" before the message.
    run(state, "local ok, m = pcall(n.throwLang)\nn.count()\nassert(false, m)\n");
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_NE(std::string::npos, str(e.getMessage().format()).find(":3: native failed 7\nCall stack:\n"));
  }
}

TEST(LuaObject, NativeCatchingScriptErrorReturnsIntoScript) {
  LuaState state;
  Natives n(&state);
  // The first call returns its value into a local function that goes on using it. The loop then
  // repeats the failures three times, so leftovers in the state would have a chance to add up.
  run(state,
      "local function f()\n"
      "  local r = n.runFailingChunk()\n"
      "  return r .. '!'\n"
      "end\n"
      "result = f()\n"
      "for i = 1, 3 do result2 = n.runFailingChunk() end\n");
  EXPECT_EQ("continued!", globalString(state, "result"));
  EXPECT_EQ("continued", globalString(state, "result2"));
  EXPECT_NE(std::string::npos, n.caught.find("attempt to index")) << n.caught;
  // The inner chunk's stack runs on through the native into the outer script.
  EXPECT_NE(std::string::npos, n.caught.find("\nCall stack:\ninner.lua(2)\n=[C](-1)\nt.lua(")) << n.caught;
  EXPECT_EQ(0, state.top());
}

TEST(LuaObject, NativesInScriptCoroutinesUseTheCoroutine) {
  LuaState state;
  Natives n(&state);
  // A native called in a coroutine must read and push on the coroutine's stack, not on that of the
  // state its object was made with. With a = 4, raw gives 8 and 6, so the first yield carries 14.
  // Resuming with 9 makes takeInt store 9 and add return 10.
  run(state,
      "local co = coroutine.create(function(a)\n"
      "  local x, y = n.raw(a, 3)\n"
      "  n.takeStringNumber('co', 2.5)\n"
      "  local v = coroutine.yield(x + y)\n"
      "  n.takeInt(v)\n"
      "  return n.add(v, 1)\n"
      "end)\n"
      "ok1, first = coroutine.resume(co, 4)\n"
      "ok2, second = coroutine.resume(co, 9)\n"
      "bad = coroutine.create(function() n.takeInt('no') end)\n"
      "ok3, err = coroutine.resume(bad)\n");
  EXPECT_TRUE(state.globals()->getBoolean("ok1"));
  EXPECT_EQ(14.0f, state.globals()->getNumber("first"));
  EXPECT_EQ(2, n.rawTop);
  EXPECT_EQ("co", str(n.lastString));
  EXPECT_EQ(2.5f, n.lastFloat);
  EXPECT_TRUE(state.globals()->getBoolean("ok2"));
  EXPECT_EQ(10.0f, state.globals()->getNumber("second"));
  EXPECT_EQ(9, n.lastInt);
  // The failed argument check ends the second coroutine, and resume reports it as false plus the
  // message, so no exception reaches C++.
  EXPECT_FALSE(state.globals()->getBoolean("ok3"));
  EXPECT_EQ(0u, globalString(state, "err").find("Excepted type NUMBER at stack position 1 but found STRING"));
  EXPECT_EQ(0, state.top());
}

TEST(LuaObject, CallScriptFunctions) {
  LuaState state;
  Natives n(&state);
  // Functions defined in the object's table become callable from C++ by name. Each stands on its
  // own line, so the line numbers expected below depend on this order.
  run(state,
      "function n.none() calls0 = true end\n"
      "function n.four(a, b, c, d) got = {a, b, c, d} end\n"
      "function n.tab(t, s) tv = t.v sv = s end\n"
      "function n.fail(x) error('failed with ' .. x) end\n"
      "function n.native() n.throwLang() end\n");
  n.call("none");
  EXPECT_TRUE(state.globals()->getBoolean("calls0"));
  // Mixes argument types in one call: each is pushed as the matching Lua type and read back from
  // the table the script built.
  n.call("four", "s", 2, 1.5f, true);
  LuaTable got = state.globals()->getTable("got");
  EXPECT_EQ("s", str(got.getString(1)));
  EXPECT_EQ(2.0f, got.getNumber(2));
  EXPECT_EQ(1.5f, got.getNumber(3));
  EXPECT_TRUE(got.getBoolean(4));
  // In this direction the length goes along, so a zero byte inside the string does not cut it,
  // unlike a string passed to a native.
  n.call("four", lang::String("x\0y", 3), false);
  EXPECT_EQ(3, state.globals()->getTable("got").getString(1).length());
  LuaTable arg(&state);
  arg.setNumber("v", 8);
  n.call("tab", arg, "str");
  EXPECT_EQ(8.0f, state.globals()->getNumber("tv"));
  EXPECT_EQ("str", globalString(state, "sv"));
  n.call("four", 1, 2, 3);
  // Three arguments for four parameters leave the last one nil, so the new table has no fourth
  // entry.
  EXPECT_TRUE(state.globals()->getTable("got").isNil(4));

  try {
    n.call("fail", 3);
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_EQ("failed with 3\nCall stack:\nt.lua(4)\n(end)\n", str(e.getMessage().format()));
  }
  // A native's exception keeps its type through a script function called from C++ as well.
  EXPECT_THROW(n.call("native"), lang::Exception);
  try {
    // A name without a function is not checked beforehand: the missing entry is nil, and Lua's own
    // call error reports it.
    n.call("missing");
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_NE(std::string::npos, str(e.getMessage().format()).find("attempt to call a nil value"));
  }
  EXPECT_EQ(0, state.top());
}

TEST(LuaObject, AScriptsErrorThroughItsCallArrivesAsWritten) {
  LuaState state;
  Natives n(&state);
  run(state, "function n.fail(text) error(text) end\n");
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"braces, a backslash and percent signs", "a {0} b \\ c {1,x} 100% %s"},
      {"control bytes, a byte that is no UTF-8 and a direction mark", "\x1b[31m\x07\r\n\xff\xe2\x80\xae end"},
  };
  for (const auto& c : cases) {
    try {
      // Passed as an argument instead of being written into the script, so no escaping in Lua
      // source can alter the text.
      n.call("fail", lang::String(c.text.c_str()));
      ADD_FAILURE() << c.what;
    } catch (const LuaException& e) {
      EXPECT_EQ(c.text + "\nCall stack:\nt.lua(1)\n(end)\n", str(e.getMessage().format())) << c.what;
    }
  }
  EXPECT_EQ(0, state.top());
}

TEST(LuaObject, Resume) {
  LuaState state;
  LuaState* thread = state.newThread();
  {
    // Lives in an inner block so that it is destroyed before the thread state it was created on is
    // deleted.
    LuaObject o(thread);
    run(state, "steps = 0");
    // The coroutine shares its globals with the main state, which is why steps can be set through
    // one and read through the other.
    LuaTable* g = thread->globals();
    g->setTable("o", o);
    run(*thread, "function o.gen() steps = 1 coroutine.yield() steps = 2 end");
    // Resuming returns 1 when the function yields and 0, as below, when it has run to its end.
    EXPECT_EQ(1, o.resume("gen"));
    EXPECT_EQ(1.0f, state.globals()->getNumber("steps"));
    EXPECT_EQ(0, thread->resume(0));
    EXPECT_EQ(2.0f, state.globals()->getNumber("steps"));
  }
  delete thread;
}

// Both states use the global name "n", so a call must find its object through the state it came
// from. Three rounds give 3 calls on one and 6 on the other.
TEST(LuaObject, TwoLiveStatesDispatchToTheirOwnObjects) {
  LuaState a;
  LuaState b;
  Natives na(&a);
  Natives nb(&b);
  for (int i = 0; i < 3; ++i) {
    run(a, "n.count()");
    run(b, "n.count() n.count()");
  }
  EXPECT_EQ(3, na.calls);
  EXPECT_EQ(6, nb.calls);
  {
    // This state comes and goes while the first two live on, and a new one follows, so dispatch
    // must not depend on the order in which states are made or closed.
    LuaState c;
    Natives nc(&c);
    run(c, "n.takeInt(5)");
    EXPECT_EQ(5, nc.lastInt);
  }
  LuaState d;
  Natives nd(&d);
  run(d, "n.raw(1)");
  EXPECT_EQ(1, nd.rawTop);
  run(a, "n.count()");
  EXPECT_EQ(4, na.calls);
}

TEST(LuaObject, NativesOnACoroutineState) {
  LuaState state;
  Natives n(&state);
  run(state, "function body(a) n.raw(a, a, a) local v = coroutine.yield() n.throwLang() end");
  LuaState* thread = state.newThread();
  lua_State* T = thread->getState();
  lua_getglobal(T, "body");
  // The argument goes on the coroutine's own stack above the function, and resume is told that
  // there is one. body then hands it to raw three times.
  lua_pushnumber(T, 2);
  EXPECT_EQ(1, thread->resume(1));
  EXPECT_EQ(3, n.rawTop);
  try {
    // Resumes from the yield into throwLang. The exception has to come out of resume with its type
    // kept, as it does from an ordinary run.
    thread->resume(0);
    FAIL();
  } catch (const LuaException&) {
    FAIL() << "arrived as LuaException";
  } catch (const lang::Exception& e) {
    EXPECT_EQ("native failed 7", str(e.getMessage().format()));
  }
  delete thread;
}
