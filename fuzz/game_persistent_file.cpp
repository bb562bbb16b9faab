// The script host's reading of a persistent file (settings, high scores) over
// arbitrary bytes: once as the file's bytes, once encrypted with the variable
// key so that the bytes reach the Lua-table reader as plain text. Any input
// must end in a table (maybe empty) and a balanced stack, never in a crash, an
// escaping exception or a run without end.
#include "Cipher.h"
#include "GameKeys.h"
#include "GameLua.h"

#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

/** Caps the interpreter's memory so that text like s = s .. s fails cleanly. */
struct Budget {
  long long used = 0;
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
  static const lang::Array<unsigned char> legacyKey = GameLua::makeLegacyKey(getUniqueID(), getStaticKey());
  lang::Array<unsigned char> bytes;
  bytes.resize(static_cast<int>(size), 0);
  for (size_t i = 0; i < size; ++i)
    bytes[static_cast<int>(i)] = data[i];
  lang::Array<unsigned char> encrypted;
  if (!encrypt(getVariableKey(), bytes, encrypted))
    abort();

  Budget budget;
  lua::LuaState state;
  lua_State* L = state.getState();
  void* defaultUd = nullptr;
  lua_Alloc defaultAlloc = lua_getallocf(L, &defaultUd);
  lua_setallocf(L, &limitedAlloc, &budget);
  {
    lua::LuaTable raw(&state);
    GameLua::readPersistentData(raw, bytes, getVariableKey(), legacyKey);
    lua::LuaTable decrypted(&state);
    GameLua::readPersistentData(decrypted, encrypted, getVariableKey(), legacyKey);
    if (!raw.isValid() || !decrypted.isValid() || state.top() != 0)
      abort();
  }
  lua_setallocf(L, defaultAlloc, defaultUd);
  return 0;
}
