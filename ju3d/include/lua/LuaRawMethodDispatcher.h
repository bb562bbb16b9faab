#ifndef LUA_LUARAWMETHODDISPATCHER_H
#define LUA_LUARAWMETHODDISPATCHER_H

#include "lua/LuaState.h"
#include "lua/ReturnValue.h"

namespace lua {

/**
 * Dispatcher of typed natives: class T, member-function type F. Converts the
 * arguments strictly by F's parameter types (see lua::ReturnValue), calls the
 * member function and pushes its result (0 results for void, else 1).
 */
template <class T, class F>
class LuaRawMethodDispatcher {
public:
  static int dispatch(lua_State* L) {
    {
      LuaState::DispatchScope scope(L);
      try {
        T* object = static_cast<T*>(scope.functor().object);
        F method = scope.functor().template getMethod<F>();
        return ReturnValue::callMethod(scope.state(), object, method);
      } catch (...) {
        scope.storeException();
      }
    }
    return lua_error(L);
  }
};

} // namespace lua

#endif
