#ifndef LUA_LUASTACKRESTORE_H
#define LUA_LUASTACKRESTORE_H

#include "lua.h"

namespace lua {

class LuaState;

/**
 * Scope guard: records the stack top at construction and sets it back at
 * destruction, whether the scope ends normally or by an exception.
 */
class LuaStackRestore {
public:
  explicit LuaStackRestore(LuaState* state);
  explicit LuaStackRestore(lua_State* L) : m_L(L), m_top(lua_gettop(L)) {}
  ~LuaStackRestore() { lua_settop(m_L, m_top); }

private:
  lua_State* m_L;
  int m_top;

  LuaStackRestore(const LuaStackRestore&) = delete;
  LuaStackRestore& operator=(const LuaStackRestore&) = delete;
};

} // namespace lua

#endif
