// The limits of table-text reading set per interpreter.
#include "LuaTestUtil.h"

#include "io/ByteArrayInputStream.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;

namespace {

/** The message of the LuaException that reading text into t throws, or "<no exception>". */
std::string readError(LuaTable& t, const std::string& text) {
  io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
  try {
    t.read(&in);
  } catch (const LuaException& e) {
    return e.getMessage().format().c_str();
  }
  return "<no exception>";
}

/** Limits that never stop a text, for tests that lower one of them. */
LuaState::TableTextLimits unlimited() {
  LuaState::TableTextLimits limits;
  limits.checks = 1l << 40;
  limits.memory = 1ll << 40;
  limits.timeNs = 1ll << 60;
  return limits;
}

} // namespace

TEST(LuaTableTextLimits, DefaultsAndSharing) {
  LuaState state;
  const LuaState::TableTextLimits& limits = state.tableTextLimits();
  EXPECT_EQ(10000, limits.checks);
  EXPECT_EQ(10, limits.checkBytes);
  EXPECT_EQ(1000, limits.checkInstructions);
  EXPECT_EQ(32ll << 20, limits.memory);
  EXPECT_EQ(64, limits.memoryPerByte);
  EXPECT_EQ(2000000000ll, limits.timeNs);
  EXPECT_EQ(1000, limits.timePerByteNs);
  // The interpreter's coroutine states share them.
  std::unique_ptr<LuaState> thread(state.newThread());
  LuaState::TableTextLimits small;
  small.checks = 7;
  thread->setTableTextLimits(small);
  EXPECT_EQ(7, state.tableTextLimits().checks);
}

TEST(LuaTableTextLimits, EachLimitStopsTheTextWhereItIsSet) {
  struct Case {
    const char* name;
    void (*lower)(LuaState::TableTextLimits&);
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"instructions", [](LuaState::TableTextLimits& l) { l.checks = 5; l.checkBytes = 0; },
       "i = 0 while true do i = i + 1 end", "table text runs too long (instruction limit reached)"},
      {"memory", [](LuaState::TableTextLimits& l) { l.memory = 256 << 10; l.memoryPerByte = 0; },
       "i = 0 s = '0123456789abcdef' while true do s = s .. s; i = i + 1 end",
       "Table text ByteArrayInputStream needs more memory than the 262144 bytes allowed while reading it"},
      {"time", [](LuaState::TableTextLimits& l) { l.timeNs = 1; l.timePerByteNs = 0; },
       "i = 0 while true do i = i + 1 end", "table text runs too long (time limit reached)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    LuaState::TableTextLimits limits = unlimited();
    c.lower(limits);
    state.setTableTextLimits(limits);
    LuaTable t(&state);
    const std::string message = readError(t, c.text);
    EXPECT_EQ(0u, message.find(c.message)) << message;
    EXPECT_EQ(0, state.top());
  }
  // Five checks, and one more before the text stops: of 1000 instructions
  // each, or of 100 (four instructions a turn of the loop). The default
  // limits would let it run a thousand times as long.
  for (int step : {1000, 100}) {
    LuaState state;
    LuaState::TableTextLimits limits = unlimited();
    limits.checks = 5;
    limits.checkBytes = 0;
    limits.checkInstructions = step;
    state.setTableTextLimits(limits);
    LuaTable t(&state);
    readError(t, "i = 0 while true do i = i + 1 end");
    EXPECT_GT(t.getNumber("i"), float(step));
    EXPECT_LT(t.getNumber("i"), float(2 * step));
  }
}
