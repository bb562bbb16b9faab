#ifndef LUA_RETURNVALUE_H
#define LUA_RETURNVALUE_H

#include "lang/String.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace lua {

/**
 * Conversion of one typed-native argument, by parameter type. The Lua value
 * must have exactly the type named (lua::LuaState's checked conversions):
 *
 *   float          number   the number
 *   int            number   truncated toward zero; saturated at the int range, NaN gives 0
 *   unsigned char  number   as int, then its low 8 bits (300 gives 44, -1 gives 255)
 *   bool           boolean  the boolean (nil is not false)
 *   lang::String   string   the bytes up to the first zero byte
 */
template <class A>
struct LuaArgument;

template <>
struct LuaArgument<float> {
  typedef float Value;
  static float get(LuaState* state, int index) { return state->toNumber(index); }
};

/** Truncation toward zero that saturates at the int range; NaN gives 0. */
inline int luaNumberToInt(float v) {
  if (!(v == v))
    return 0;
  if (v >= 2147483648.0f)
    return 2147483647;
  if (v <= -2147483648.0f)
    return -2147483647 - 1;
  return static_cast<int>(v);
}

template <>
struct LuaArgument<int> {
  typedef int Value;
  static int get(LuaState* state, int index) { return luaNumberToInt(state->toNumber(index)); }
};

template <>
struct LuaArgument<unsigned char> {
  typedef unsigned char Value;
  static unsigned char get(LuaState* state, int index) {
    return static_cast<unsigned char>(static_cast<unsigned>(luaNumberToInt(state->toNumber(index))) & 0xFFu);
  }
};

template <>
struct LuaArgument<bool> {
  typedef bool Value;
  static bool get(LuaState* state, int index) { return state->toBoolean(index); }
};

template <>
struct LuaArgument<lang::String> {
  typedef lang::String Value;
  static lang::String get(LuaState* state, int index) { return lang::String(state->toString(index)); }
};

/** Pushing of a typed native's result, by result type: the count of values pushed. */
template <class R>
struct LuaResult;

template <>
struct LuaResult<bool> {
  static int push(LuaState* state, bool v) {
    state->pushBoolean(v);
    return 1;
  }
};

template <>
struct LuaResult<float> {
  static int push(LuaState* state, float v) {
    state->pushNumber(v);
    return 1;
  }
};

template <>
struct LuaResult<lang::String> {
  static int push(LuaState* state, const lang::String& v) {
    state->pushString(v);
    return 1;
  }
};

template <>
struct LuaResult<LuaTable> {
  /** The table, or nil for an empty handle. */
  static int push(LuaState* state, const LuaTable& v) {
    LuaState::pushTable(state->getState(), &v);
    return 1;
  }
};

/**
 * Calls a typed native: converts the arguments at stack positions 1 to n by
 * the parameter types (all of them before the call, so a conversion error
 * leaves the member function uncalled), calls it, pushes its result and
 * returns the number of results.
 */
class ReturnValue {
public:
  template <class R, class T, class... A>
  static int callMethod(LuaState* state, T* object, R (T::*method)(A...)) {
    return invoke<R>(state, object, method, std::index_sequence_for<A...>(), static_cast<Decay<A>*>(nullptr)...);
  }

  template <class R, class T, class... A>
  static int callMethod(LuaState* state, T* object, R (T::*method)(A...) const) {
    return invoke<R>(state, object, method, std::index_sequence_for<A...>(), static_cast<Decay<A>*>(nullptr)...);
  }

private:
  template <class A>
  using Decay = typename std::remove_cv<typename std::remove_reference<A>::type>::type;

  template <class R, class T, class M, std::size_t... I, class... V>
  static int invoke(LuaState* state, T* object, M method, std::index_sequence<I...>, V*...) {
    // Braced initialisation converts the arguments in order, left to right.
    std::tuple<typename LuaArgument<V>::Value...> args{LuaArgument<V>::get(state, static_cast<int>(I) + 1)...};
    (void)args;
    return Call<R>::run(state, object, method, std::move(std::get<I>(args))...);
  }

  template <class R, class Dummy = void>
  struct Call {
    template <class T, class M, class... V>
    static int run(LuaState* state, T* object, M method, V&&... args) {
      return LuaResult<Decay<R>>::push(state, (object->*method)(std::forward<V>(args)...));
    }
  };

  template <class Dummy>
  struct Call<void, Dummy> {
    template <class T, class M, class... V>
    static int run(LuaState*, T* object, M method, V&&... args) {
      (object->*method)(std::forward<V>(args)...);
      return 0;
    }
  };
};

} // namespace lua

#endif
