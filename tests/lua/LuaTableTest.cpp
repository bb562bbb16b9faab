/*
 * Runs the table handle against a live interpreter: entries go in and come out under string,
 * lang::String and int keys, values of another type are converted or refused, and a visitor
 * records what a traversal reports. Each test creates its own LuaState, so nothing carries over
 * from one to the next. Tests that need functions, metatables or cycles build a global table with
 * a script and fetch it through globals(). Many end by checking that state.top() is 0, since a
 * value left on the Lua stack would shift the slots that later calls address.
 */
#include "LuaTestUtil.h"

#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "lua/LuaTableVisitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using luatest::run;
using luatest::str;

TEST(LuaTable, SetAndGetWithEveryKeyForm) {
  LuaState state;
  LuaTable t(&state);
  t.setString("s", "text");
  // The value holds a zero byte, so its length of 3 is passed explicitly here and again in the
  // check; without it both sides would end after "a".
  t.setString(lang::String("ls"), lang::String("a\0b", 3));
  t.setString(lang::String("mixed"), "m");
  t.setString("mixed2", lang::String("m2"));
  t.setString(1, "one");
  t.setString(2, lang::String("two"));
  t.setNumber("n", 1.5f);
  t.setNumber(lang::String("ln"), 2.5f);
  t.setNumber(3, 3.0f);
  t.setBoolean("b", true);
  t.setBoolean(lang::String("lb"), false);
  t.setBoolean(4, true);
  LuaTable inner(&state);
  inner.setNumber("x", 9);
  t.setTable("t", inner);
  t.setTable(lang::String("lt"), &inner);
  t.setTable(5, inner);
  // A null pointer and a handle without a table both store nil, so either key reads as absent
  // below.
  t.setTable("none", static_cast<const LuaTable*>(nullptr));
  t.setTable("emptyHandle", LuaTable());

  EXPECT_EQ("text", str(t.getString("s")));
  EXPECT_EQ(std::string("a\0b", 3), str(t.getString(lang::String("ls"))));
  EXPECT_EQ("m", str(t.getString("mixed")));
  EXPECT_EQ("m2", str(t.getString("mixed2")));
  EXPECT_EQ("one", str(t.getString(1)));
  EXPECT_EQ("two", str(t.getString(2)));
  EXPECT_EQ(1.5f, t.getNumber("n"));
  EXPECT_EQ(2.5f, t.getNumber(lang::String("ln")));
  EXPECT_EQ(3.0f, t.getNumber(3));
  EXPECT_TRUE(t.getBoolean("b"));
  EXPECT_FALSE(t.getBoolean(lang::String("lb")));
  EXPECT_TRUE(t.getBoolean(4));
  // Three separate keys hold the same inner table, given by reference and by pointer, and each
  // lookup must lead to its x of 9.
  EXPECT_EQ(9.0f, t.getTable("t").getNumber("x"));
  EXPECT_EQ(9.0f, t.getTable(lang::String("lt")).getNumber("x"));
  EXPECT_EQ(9.0f, t.getTable(5).getNumber("x"));
  EXPECT_TRUE(t.isNil("none"));
  EXPECT_TRUE(t.isNil("emptyHandle"));

  // Removal goes through the three key forms too; the type of the old value does not matter, as
  // "n" held a number and the others strings.
  t.remove("s");
  t.remove(lang::String("n"));
  t.remove(1);
  EXPECT_TRUE(t.isNil("s"));
  EXPECT_TRUE(t.isNil(lang::String("n")));
  EXPECT_TRUE(t.isNil(1));
  EXPECT_EQ(0, state.top());
}

TEST(LuaTable, ConversionsOfGetters) {
  LuaState state;
  LuaTable t(&state);
  t.setNumber("twelve", 12);
  t.setNumber("half", 0.5f);
  t.setNumber("zero", 0);
  t.setString("numeric", "7.25");
  t.setString("word", "abc");
  t.setBoolean("no", false);
  t.setTable("tab", LuaTable(&state));

  // getString: numbers as Lua prints them, other non-strings give "".
  EXPECT_EQ("12", str(t.getString("twelve")));
  EXPECT_EQ("0.5", str(t.getString("half")));
  EXPECT_EQ("", str(t.getString("no")));
  EXPECT_EQ("", str(t.getString("tab")));
  EXPECT_EQ("", str(t.getString("missing")));
  // The stored number stays a number.
  EXPECT_TRUE(t.isNumber("twelve"));
  EXPECT_FALSE(t.isBoolean("twelve"));

  // Numeric text converts to its number, while text that is no number and absent keys both give 0,
  // so a caller needs isNumber or isNil to tell them from a stored 0.
  EXPECT_EQ(7.25f, t.getNumber("numeric"));
  EXPECT_EQ(0.0f, t.getNumber("word"));
  EXPECT_EQ(0.0f, t.getNumber("missing"));

  // Lua truth applies: just nil and false count as false, so the number 0 and the string "abc" are
  // both true.
  EXPECT_FALSE(t.getBoolean("missing"));
  EXPECT_TRUE(t.getBoolean("zero"));
  EXPECT_FALSE(t.getBoolean("no"));
  EXPECT_TRUE(t.getBoolean("word"));

  // isString and isNumber ask whether the value can convert: the number 12 passes as a string and
  // "7.25" as a number, but "abc" is no number and false is no string.
  EXPECT_TRUE(t.isString("twelve"));
  EXPECT_TRUE(t.isString("word"));
  EXPECT_FALSE(t.isString("no"));
  EXPECT_TRUE(t.isNumber("numeric"));
  EXPECT_FALSE(t.isNumber("word"));
  EXPECT_TRUE(t.isTable("tab"));
  EXPECT_TRUE(t.isBoolean("no"));
  EXPECT_TRUE(t.isNil("missing"));
  EXPECT_FALSE(t.isNil("no"));
  EXPECT_EQ(0, state.top());
}

TEST(LuaTable, GetTableOnOtherTypesThrows) {
  LuaState state;
  LuaTable t(&state);
  t.setNumber(3, 1);
  // The messages are kept and compared after both calls; if a call did not throw, its got would
  // stay empty and the comparison would fail.
  struct {
    std::string got;
    const char* expected;
  } cases[2];
  try {
    t.getTable("missing");
  } catch (const LuaException& e) {
    cases[0].got = str(e.getMessage().format());
  }
  try {
    t.getTable(3);
  } catch (const LuaException& e) {
    cases[1].got = str(e.getMessage().format());
  }
  EXPECT_EQ("Tried to get value missing from table, but type was NIL instead of TABLE", cases[0].got);
  EXPECT_EQ("Tried to get value 3 from table, but type was NUMBER instead of TABLE", cases[1].got);
  // The value that was looked up must be off the stack even when the getter leaves by exception.
  EXPECT_EQ(0, state.top());
}

TEST(LuaTable, PushMemberAndSize) {
  LuaState state;
  LuaTable t(&state);
  t.setNumber("a", 1);
  t.setNumber(1, 2);
  t.setNumber(2, 3);
  t.setBoolean("b", false);
  // The size counts entries of both kinds, not the list length: "a", 1, 2 and "b" make 4, and a
  // stored false counts as well.
  EXPECT_EQ(4, t.size());
  // Each call leaves its value on the stack in call order, so key "a" fills slot 1, key 2 fills
  // slot 2 with its value 3, and "b" fills slot 3.
  t.pushMember("a");
  t.pushMember(2);
  t.pushMember(lang::String("b"));
  ASSERT_EQ(3, state.top());
  EXPECT_EQ(1.0f, state.toNumber(1));
  EXPECT_EQ(3.0f, state.toNumber(2));
  EXPECT_FALSE(state.toBoolean(3));
  EXPECT_EQ(0, LuaTable(&state).size());
}

TEST(LuaTable, RawAccessIgnoresMetamethods) {
  LuaState state;
  LuaTable t(&state);
  // Storing the table as a global lets the script attach a metatable to the very table that t
  // refers to.
  state.globals()->setTable("t", t);
  run(state, "setmetatable(t, {__index = function() return 5 end, __newindex = function() error('no') end})");
  // Were the metamethods used, this read would give 5 and the setNumber below would raise the
  // error 'no'.
  EXPECT_EQ(0.0f, t.getNumber("missing"));
  EXPECT_TRUE(t.isNil("missing"));
  t.setNumber("x", 1);
  EXPECT_EQ(1.0f, t.getNumber("x"));
}

TEST(LuaTable, HandlesShareTheTable) {
  LuaState state;
  LuaTable* first = new LuaTable(&state);
  first->setNumber("v", 1);
  LuaTable copy(*first);
  // Deleting the first handle must not release the table, because the copy still refers to it.
  delete first;
  EXPECT_EQ(1.0f, copy.getNumber("v"));

  LuaTable other(&state);
  // Assignment makes other refer to copy's table instead of its own, so "w" written through one
  // handle shows up through the other.
  other = copy;
  other.setNumber("w", 2);
  EXPECT_EQ(2.0f, copy.getNumber("w"));
  other = other; // self-assignment keeps the table
  EXPECT_EQ(2.0f, other.getNumber("w"));
  LuaTable empty;
  EXPECT_FALSE(empty.isValid());
  // Taking over an empty handle drops just this reference; copy keeps the table and its values.
  other = empty;
  EXPECT_FALSE(other.isValid());
  EXPECT_EQ(1.0f, copy.getNumber("v"));
  LuaTable none(nullptr);
  EXPECT_FALSE(none.isValid());
}

namespace {

/** Records the callbacks as text lines. */
class Recorder : public lua::LuaTableVisitor {
public:
  // One line per callback in the order received, so tests can check both content and nesting.
  std::vector<std::string> lines;
  void visit(const char* key, const char* value) override { lines.push_back(std::string(key) + "=s:" + value); }
  void visit(const char* key, double value) override {
    // The cast drops the fraction, which keeps the expected text short; the tests use whole
    // numbers as values.
    lines.push_back(std::string(key) + "=n:" + std::to_string(static_cast<int>(value)));
  }
  void visit(const char* key, bool value) override { lines.push_back(std::string(key) + "=b:" + (value ? "1" : "0")); }
  void visit(const char* key) override { lines.push_back(std::string(key) + "=nil"); }
  void visit(int index, const char* value) override { lines.push_back(std::to_string(index) + "=s:" + value); }
  void visit(int index, double value) override {
    lines.push_back(std::to_string(index) + "=n:" + std::to_string(static_cast<int>(value)));
  }
  void visit(int index, bool value) override { lines.push_back(std::to_string(index) + "=b:" + (value ? "1" : "0")); }
  void visit(int index) override { lines.push_back(std::to_string(index) + "=nil"); }
  // The key is null for a table stored under a numeric index, and building a std::string from a
  // null pointer is undefined, hence the substitute text.
  void openTable(const char* key) override { lines.push_back(std::string("open:") + (key ? key : "(null)")); }
  void closeTable() override { lines.push_back("close"); }
  void start() override { lines.push_back("start"); }
  void end() override { lines.push_back("end"); }
};

// Searches the whole list because Lua does not specify the order in which a table's keys are
// visited.
bool has(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& x : v)
    if (x == s)
      return true;
  return false;
}

} // namespace

TEST(LuaTable, Traverse) {
  LuaState state;
  LuaTable t(&state);
  // Holds each case the walk treats differently: _G and the function are left out, the key 3.7 is
  // reported as index 3, and list and rec are entered.
  run(state, "t = {name = 'n', count = 4, on = true, _G = 1, [3.7] = 'x', f = print, list = {7}, rec = {k = 1}}");
  t = state.globals()->getTable("t");
  Recorder r;
  t.traverse(r);
  EXPECT_EQ("start", r.lines.front());
  EXPECT_EQ("end", r.lines.back());
  EXPECT_TRUE(has(r.lines, "name=s:n"));
  EXPECT_TRUE(has(r.lines, "count=n:4"));
  EXPECT_TRUE(has(r.lines, "on=b:1"));
  EXPECT_TRUE(has(r.lines, "3=s:x"));
  EXPECT_TRUE(has(r.lines, "open:list"));
  EXPECT_TRUE(has(r.lines, "1=n:7"));
  EXPECT_TRUE(has(r.lines, "open:rec"));
  EXPECT_TRUE(has(r.lines, "k=n:1"));
  for (const auto& line : r.lines) {
    EXPECT_EQ(std::string::npos, line.find("_G")) << line;
    EXPECT_EQ(std::string::npos, line.find("f=")) << line;
  }
  // start, 4 values, list (open, 7, close), rec (open, k, close), end.
  EXPECT_EQ(12u, r.lines.size());
  EXPECT_EQ(0, state.top());
}

TEST(LuaTable, TraverseNestedUnderIndexAndCycles) {
  LuaState state;
  run(state, "t = {{1}} t.self = t t[1].back = t[1]");
  LuaTable t = state.globals()->getTable("t");
  Recorder r;
  t.traverse(r);
  // Both back references are skipped without a line, which leaves a single possible order and
  // allows an exact comparison.
  std::vector<std::string> expected = {"start", "open:(null)", "1=n:1", "close", "end"};
  EXPECT_EQ(expected, r.lines);
}

TEST(LuaTable, TraverseRejectsBooleanKey) {
  LuaState state;
  run(state, "t = {[true] = 1}");
  LuaTable t = state.globals()->getTable("t");
  Recorder r;
  try {
    t.traverse(r);
    FAIL();
  } catch (const LuaException& e) {
    // The message only has to begin with this text; index -2 is where the key lies while the value
    // sits above it.
    EXPECT_EQ(0u, str(e.getMessage().format()).find("Excepted type NUMBER at stack position -2 but found BOOLEAN"));
  }
  EXPECT_EQ(0, state.top());
}

TEST(LuaTable, TraverseStopsAtDeepNesting) {
  LuaState state;
  // Builds a chain of 1000 tables, each holding the next under n; every level that is walked adds
  // an open and a close line, so 149 levels give 298.
  run(state, "t = {} local c = t for i = 1, 1000 do c.n = {} c = c.n end");
  LuaTable t = state.globals()->getTable("t");
  Recorder r;
  t.traverse(r);
  EXPECT_EQ(2u + 2u * 149u, r.lines.size()); // start, end, and 149 nested levels below the walked table
  EXPECT_EQ(0, state.top());
}
