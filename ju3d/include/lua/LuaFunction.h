#ifndef LUA_LUAFUNCTION_H
#define LUA_LUAFUNCTION_H

#include "lang/Object.h"

namespace lua {

class LuaState;

/**
 * A handle to one Lua function, held through its own registry reference.
 * Copying takes a second reference. Must be destroyed before its state.
 */
class LuaFunction : public lang::Object {
public:
  /** Refers to nothing. */
  LuaFunction();
  /** Refers to the value at that stack position. */
  LuaFunction(LuaState* state, int index);
  LuaFunction(const LuaFunction& other);
  LuaFunction& operator=(const LuaFunction& other);
  ~LuaFunction() override;

  /**
   * Calls the function with no arguments and no results, protected: a script
   * error arrives as lua::LuaException with the call stack, an exception
   * thrown by a native arrives with its own type.
   */
  void operator()();

  /** Pushes the function onto the stack. */
  void getRef() const;

  LuaState* luaState() const { return m_state; }
  int ref() const { return m_ref; }

private:
  LuaState* m_state;
  int m_ref;
};

} // namespace lua

#endif
