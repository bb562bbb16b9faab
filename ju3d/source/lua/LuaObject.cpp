/*
 * Ties a C++ object to a Lua table. The constructor stores the object's pointer at index 0, where
 * LuaState::getThisPtr looks for it, and the globals and the table itself under "_G" and "this".
 * registerClosure adds native functions as members, and call or resume runs a member by name.
 */
#include "lua/LuaObject.h"

namespace lua {

LuaObject::LuaObject(LuaState* state) : LuaTable(state) {
  lua_State* L = state->getState();
  LuaStackRestore restore(L);
  LuaState::pushTable(L, this);
  lua_pushlightuserdata(L, static_cast<void*>(this));
  lua_rawseti(L, -2, 0);
  lua_pushstring(L, "_G");
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_rawset(L, -3);
  lua_pushstring(L, "this");
  lua_pushvalue(L, -2);
  lua_rawset(L, -3);
}

LuaObject::~LuaObject() {}

void LuaObject::registerClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch) {
  lua_State* L = m_state->getState();
  LuaStackRestore restore(L);
  LuaState::pushTable(L, this);
  lua_pushstring(L, name);
  // LuaState::getDispatchData reads these three upvalues back in this order.
  lua_pushlightuserdata(L, functor->object);
  lua_pushlightuserdata(L, functor->method[0]);
  lua_pushlightuserdata(L, functor->method[1]);
  lua_pushcclosure(L, dispatch, 3);
  m_state->setTable(-3);
}

void LuaObject::call(const char* name) {
  LuaStackRestore restore(m_state);
  pushMember(name);
  m_state->protectedCall(0, 0);
}

int LuaObject::resume(const char* name) {
  pushMember(name);
  return m_state->resume(0);
}

} // namespace lua
