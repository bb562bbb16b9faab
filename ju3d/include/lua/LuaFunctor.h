#ifndef LUA_LUAFUNCTOR_H
#define LUA_LUAFUNCTOR_H

#include <string.h>

namespace lua {

/**
 * The three words that bind a native function to its object: the object's
 * address and the two words of the member-function pointer. They travel as
 * the three light-userdata upvalues of the native closure. The member-function
 * pointer is kept unchanged, so a virtual member function is called virtually.
 */
struct LuaFunctor {
  void* object;
  void* method[2];

  LuaFunctor() : object(nullptr) { method[0] = method[1] = nullptr; }

  /** Binds object (as T*) and the member function m of T. */
  template <class T, class F>
  LuaFunctor(T* obj, F m) {
    set(obj, m);
  }

  template <class T, class F>
  void set(T* obj, F m) {
    static_assert(sizeof(F) == sizeof(method), "member-function pointer must be two words");
    object = static_cast<void*>(obj);
    memcpy(method, &m, sizeof(method));
  }

  /** The member-function pointer of type F stored in the two words. */
  template <class F>
  F getMethod() const {
    static_assert(sizeof(F) == sizeof(method), "member-function pointer must be two words");
    F m;
    memcpy(&m, method, sizeof(m));
    return m;
  }
};

} // namespace lua

#endif
