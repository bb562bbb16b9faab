/*
 * Records the stack top at construction; m_L must be initialised before m_top.
 */
#include "lua/LuaStackRestore.h"

#include "lua/LuaState.h"

namespace lua {

LuaStackRestore::LuaStackRestore(LuaState* state) : m_L(state->getState()), m_top(lua_gettop(m_L)) {}

} // namespace lua
