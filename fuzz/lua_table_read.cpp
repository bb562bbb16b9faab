// Reads fuzzed bytes as Lua-table text into a table. Any input must end in the
// table or a lua::LuaException (or a lang::Exception of the stream), never in
// a crash or a run without end; what was read must write back as text that
// reads again.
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

/** Caps the interpreter's memory so that text like s = s .. s fails cleanly. */
struct Budget {
  long long used = 0; // growth since the allocator was installed (frees of older blocks make it negative)
  long long limit = 64ll << 20;
};

void* limitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  Budget* b = static_cast<Budget*>(ud);
  if (nsize == 0) {
    b->used -= static_cast<long long>(osize);
    free(ptr);
    return nullptr;
  }
  long long delta = static_cast<long long>(nsize) - static_cast<long long>(osize);
  if (delta > 0 && b->used + delta > b->limit)
    return nullptr;
  void* p = realloc(ptr, nsize);
  if (p)
    b->used += delta;
  return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  Budget budget;
  lua::LuaState state;
  lua_State* L = state.getState();
  // Both allocators use malloc's realloc and free, so blocks may change hands.
  void* defaultUd = nullptr;
  lua_Alloc defaultAlloc = lua_getallocf(L, &defaultUd);
  lua_setallocf(L, &limitedAlloc, &budget);
  {
    lua::LuaTable table(&state);
    table.setNumber("existing", 1);
    io::ByteArrayInputStream in(data, static_cast<int>(size));
    try {
      table.read(&in);
    } catch (const lang::Exception&) {
    }
    if (state.top() != 0)
      abort();
    io::ByteArrayOutputStream out(0);
    table.write(&out, 0, false);
    lua::LuaTable again(&state);
    io::ByteArrayInputStream back(out.array().m_a, out.size());
    try {
      again.read(&back);
    } catch (const lua::LuaException& e) {
      // Only running out of the capped memory may stop the written text.
      if (e.getMessage().format().indexOf("not enough memory") < 0)
        abort();
    }
  }
  lua_setallocf(L, defaultAlloc, defaultUd);
  return 0;
}
