#ifndef LUA_REGISTRYREF_H
#define LUA_REGISTRYREF_H

#include "lua/LuaState.h"

#include "lauxlib.h"

namespace lua {

/** A second registry reference to the value ref names in state's registry; -1 when ref is none. */
inline int copyRegistryRef(LuaState* state, int ref) {
  if (ref < 0)
    return -1;
  lua_State* L = state->getState();
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

/** Drops a registry reference; nothing when ref is none or there is no state. */
inline void releaseRegistryRef(LuaState* state, int ref) {
  if (ref >= 0 && state)
    luaL_unref(state->getState(), LUA_REGISTRYINDEX, ref);
}

} // namespace lua

#endif
