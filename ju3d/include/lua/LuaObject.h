#ifndef LUA_LUAOBJECT_H
#define LUA_LUAOBJECT_H

#include "lang/String.h"
#include "lua/LuaFunctor.h"
#include "lua/LuaRawMethodDispatcher.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaStateMethodDispatcher.h"
#include "lua/LuaTable.h"

namespace lua {

/**
 * Base of every native object that scripts see: the object's own Lua table,
 * holding at index 0 a light userdata with the object's address, "_G" (the
 * globals table) and "this" (the table itself), and the object's native
 * functions under their Lua names.
 *
 * Typed natives convert their arguments strictly by the member function's
 * parameter types, from stack position 1 (there is no self argument, so
 * scripts call them with a dot); raw natives take the lua::LuaState and work
 * on the stack. The closures hold plain addresses: the object must outlive
 * every script call of its functions.
 *
 * A native reports failure by throwing (lang::Exception or any of its
 * family): the exception crosses the script as a Lua error (a script's pcall
 * receives its text) and reaches the native code that called into Lua with
 * its own type. Prefer that to raising a Lua error with lua_error inside a
 * scope guarded by lua::LuaStackRestore, whose unwinding would drop the
 * error value from the stack.
 *
 *   class Res : public lua::LuaObject {
 *   public:
 *     Res(lua::LuaState* s) : LuaObject(s) {
 *       registerMethod("getString", this, &Res::getString);   // typed
 *       registerLuaMethod("draw", this, &Res::draw);          // raw
 *       s->globals()->setTable("res", this);
 *     }
 *     lang::String getString(lang::String set, lang::String id);
 *     int draw(lua::LuaState* s);
 *   };
 */
class LuaObject : public LuaTable {
public:
  explicit LuaObject(LuaState* state);
  /** Drops the table reference; the table lives on while Lua refers to it. */
  ~LuaObject() override;

  /** Stores a native closure of dispatch with the functor's three words as upvalues under name. */
  void registerClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch);

  /** Registers a typed native: the member function method of object under name. */
  template <class T, class F>
  void registerMethod(const char* name, T* object, F method) {
    LuaFunctor functor(object, method);
    registerClosure(name, &functor, &LuaRawMethodDispatcher<T, F>::dispatch);
  }

  /** Registers a raw native: method receives the state and returns its result count. */
  template <class T>
  void registerLuaMethod(const char* name, T* object, int (T::*method)(LuaState*)) {
    lua_State* L = m_state->getState();
    LuaStackRestore restore(L);
    LuaState::pushTable(L, this);
    lua_pushstring(L, name);
    m_state->pushMethodClosure(object, method);
    m_state->setTable(-3);
  }

  /**
   * Calls the function stored under name in the table (raw lookup) with the
   * arguments, no results, protected: a script error throws
   * lua::LuaException, a native's exception arrives with its own type.
   * Arguments: const char* and lang::String as strings, int and float as
   * numbers, bool as a boolean, lua::LuaTable as its table (nil when empty).
   */
  void call(const char* name);

  template <class A1>
  void call(const char* name, const A1& a1) {
    lua_State* L = m_state->getState();
    LuaStackRestore restore(L);
    pushMember(name);
    pushArgument(L, a1);
    m_state->protectedCall(1, 0);
  }

  template <class A1, class A2>
  void call(const char* name, const A1& a1, const A2& a2) {
    lua_State* L = m_state->getState();
    LuaStackRestore restore(L);
    pushMember(name);
    pushArgument(L, a1);
    pushArgument(L, a2);
    m_state->protectedCall(2, 0);
  }

  template <class A1, class A2, class A3>
  void call(const char* name, const A1& a1, const A2& a2, const A3& a3) {
    lua_State* L = m_state->getState();
    LuaStackRestore restore(L);
    pushMember(name);
    pushArgument(L, a1);
    pushArgument(L, a2);
    pushArgument(L, a3);
    m_state->protectedCall(3, 0);
  }

  template <class A1, class A2, class A3, class A4>
  void call(const char* name, const A1& a1, const A2& a2, const A3& a3, const A4& a4) {
    lua_State* L = m_state->getState();
    LuaStackRestore restore(L);
    pushMember(name);
    pushArgument(L, a1);
    pushArgument(L, a2);
    pushArgument(L, a3);
    pushArgument(L, a4);
    m_state->protectedCall(4, 0);
  }

  /** Pushes the function under name and resumes the state as a coroutine; 0 finished, 1 yielded. */
  int resume(const char* name);

private:
  static void pushArgument(lua_State* L, const char* v) { lua_pushstring(L, v); }
  static void pushArgument(lua_State* L, const lang::String& v) { lua_pushlstring(L, v.c_str(), v.length()); }
  static void pushArgument(lua_State* L, int v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static void pushArgument(lua_State* L, float v) { lua_pushnumber(L, v); }
  static void pushArgument(lua_State* L, double v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static void pushArgument(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
  static void pushArgument(lua_State* L, const LuaTable& v) { LuaState::pushTable(L, &v); }
};

} // namespace lua

#endif
