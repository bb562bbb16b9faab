/*
 * Forwards a formatted message to lang::Exception and adds no state here.
 */
#include "lua/LuaException.h"

namespace lua {

LuaException::LuaException(const lang::Format& message) : lang::Exception(message) {}

} // namespace lua
