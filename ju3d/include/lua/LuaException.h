#ifndef LUA_LUAEXCEPTION_H
#define LUA_LUAEXCEPTION_H

#include "lang/Exception.h"

namespace lua {

/**
 * A failure of the Lua bridge: a script error (its text followed by the
 * script's call stack), a type mismatch on the Lua stack, or a chunk that
 * does not compile. Thrown by value through lang::throwError.
 */
class LuaException : public lang::Exception {
public:
  LuaException(const lang::Format& message);
};

} // namespace lua

#endif
