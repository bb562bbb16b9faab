#ifndef LUA_LUASTATEMETHODDISPATCHER_H
#define LUA_LUASTATEMETHODDISPATCHER_H

#include "lua/LuaState.h"

namespace lua {

/**
 * Dispatcher of raw natives: member functions that take the lua::LuaState,
 * read their arguments from the stack (position 1 is the first), push their
 * results and return their count.
 */
template <class T>
class LuaStateMethodDispatcher {
public:
  static int dispatch(lua_State* L) {
    {
      LuaState::DispatchScope scope(L);
      try {
        typedef int (T::*Method)(LuaState*);
        T* object = static_cast<T*>(scope.functor().object);
        Method method = scope.functor().template getMethod<Method>();
        return (object->*method)(scope.state());
      } catch (...) {
        scope.storeException();
      }
    }
    return lua_error(L);
  }
};

} // namespace lua

#endif
