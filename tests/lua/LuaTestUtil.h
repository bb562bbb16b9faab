#ifndef TESTS_LUA_LUATESTUTIL_H
#define TESTS_LUA_LUATESTUTIL_H

#include "lang/String.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"

#include <string.h>
#include <string>

namespace luatest {

/** Compiles and runs text as chunk name in state. */
inline void run(lua::LuaState& state, const char* text, const char* name = "t.lua",
                lua::LuaTable* environment = nullptr) {
  state.compile(text, static_cast<int>(strlen(text)), lang::String(name), environment);
}

/** The text of the LuaException that running text throws, or "<no exception>". */
inline std::string errorOf(lua::LuaState& state, const char* text, const char* name = "t.lua") {
  try {
    run(state, text, name);
  } catch (const lua::LuaException& e) {
    return e.getMessage().format().c_str();
  }
  return "<no exception>";
}

inline std::string str(const lang::String& s) { return std::string(s.c_str(), static_cast<size_t>(s.length())); }

} // namespace luatest

#endif
