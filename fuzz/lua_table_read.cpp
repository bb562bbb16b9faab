// Reads fuzzed bytes as Lua-table text into a table. Any input must end in the
// table or a lua::LuaException (or a lang::Exception of the stream), never in
// a crash or a run without end; what was read must write back as text that
// reads again. The reader caps the interpreter's memory and hides the string
// methods while the text runs; both must be back to normal after every read.
//
// The fuzzed text is read within small limits (a text that loops would
// otherwise take the seconds that the default limits allow), the written text
// within the default ones.
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/Exception.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

/** Aborts unless the interpreter has its own allocator and strings index the string library. */
void checkRestored(lua_State* L, lua_Alloc alloc, void* ud) {
  void* udNow = nullptr;
  if (lua_getallocf(L, &udNow) != alloc || udNow != ud)
    abort();
  int top = lua_gettop(L);
  lua_pushliteral(L, "");
  if (!lua_getmetatable(L, -1))
    abort();
  lua_getfield(L, -1, "__index");
  lua_getglobal(L, "string");
  if (!lua_rawequal(L, -1, -2))
    abort();
  lua_settop(L, top);
}

/**
 * About a hundredth of the default limits, checked ten times as often: a text
 * that loops, or copies the longest strings it can make, stops within
 * milliseconds, and what it leaves is written back quickly.
 */
lua::LuaState::TableTextLimits fuzzLimits() {
  lua::LuaState::TableTextLimits limits;
  limits.checks = 1000;
  limits.checkBytes = 100;
  limits.checkInstructions = 100;
  limits.memory = 256ll << 10;
  limits.memoryPerByte = 16;
  limits.timeNs = 20000000ll;
  limits.timePerByteNs = 100;
  return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  lua::LuaState state;
  lua_State* L = state.getState();
  void* ud = nullptr;
  lua_Alloc alloc = lua_getallocf(L, &ud);
  lua::LuaTable table(&state);
  table.setNumber("existing", 1);
  const lua::LuaState::TableTextLimits defaults = state.tableTextLimits();
  state.setTableTextLimits(fuzzLimits());
  io::ByteArrayInputStream in(data, static_cast<int>(size));
  try {
    table.read(&in);
  } catch (const lang::Exception&) {
  }
  if (state.top() != 0)
    abort();
  checkRestored(L, alloc, ud);
  state.setTableTextLimits(defaults);
  io::ByteArrayOutputStream out(0);
  table.write(&out, 0, false);
  lua::LuaTable again(&state);
  io::ByteArrayInputStream back(out.array().m_a, out.size());
  try {
    again.read(&back);
  } catch (const lua::LuaException& e) {
    // Only running out of the capped memory may stop the written text.
    if (e.getMessage().format().indexOf("needs more memory than the") < 0)
      abort();
  }
  checkRestored(L, alloc, ud);
  return 0;
}
