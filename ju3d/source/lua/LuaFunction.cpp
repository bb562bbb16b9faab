/*
 * Holds a Lua function through a registry reference, which keeps it from being collected. Copies
 * obtain their reference from copyRegistryRef, and the destructor gives it up. A call pushes the
 * function and runs it through LuaState::protectedCall with no arguments or results.
 */
#include "lua/LuaFunction.h"

#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"

#include "RegistryRef.h"

#include "lauxlib.h"

namespace lua {

LuaFunction::LuaFunction() : m_state(nullptr), m_ref(-1) {}

LuaFunction::LuaFunction(LuaState* state, int index) : m_state(state), m_ref(-1) {
  lua_State* L = state->getState();
  lua_pushvalue(L, index);
  m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaFunction::LuaFunction(const LuaFunction& other)
    : lang::Object(), m_state(other.m_state), m_ref(copyRegistryRef(other.m_state, other.m_ref)) {}

LuaFunction& LuaFunction::operator=(const LuaFunction& other) {
  // Copying before releasing keeps self-assignment working, since the old reference still exists
  // when it is copied.
  const int ref = copyRegistryRef(other.m_state, other.m_ref);
  releaseRegistryRef(m_state, m_ref);
  m_state = other.m_state;
  m_ref = ref;
  return *this;
}

LuaFunction::~LuaFunction() { releaseRegistryRef(m_state, m_ref); }

void LuaFunction::operator()() {
  LuaStackRestore restore(m_state);
  getRef();
  m_state->protectedCall(0, 0);
}

void LuaFunction::getRef() const { LuaState::pushFunction(m_state->getState(), this); }

} // namespace lua
