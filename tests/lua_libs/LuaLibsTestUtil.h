#ifndef TESTS_LUA_LIBS_LUALIBSTESTUTIL_H
#define TESTS_LUA_LIBS_LUALIBSTESTUTIL_H

#include "lang/Debug.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <string>

namespace lualibstest {

/**
 * Captures, while it lives, the debug-log messages that start with prefix
 * (other parts of the engine log too, e.g. every exception's creation).
 */
class LogCapture {
public:
  /** The captured messages, one after the other. */
  std::string text;

  explicit LogCapture(const char* prefix) : m_prefix(prefix) { lang::Debug::setSink(&append, this); }
  ~LogCapture() { lang::Debug::setSink(nullptr, nullptr); }

  /** The text captured so far, then forgets it. */
  std::string take() {
    std::string t;
    t.swap(text);
    return t;
  }

private:
  std::string m_prefix;

  static void append(const char* t, void* user) {
    LogCapture* self = static_cast<LogCapture*>(user);
    if (std::string(t).compare(0, self->m_prefix.size(), self->m_prefix) == 0)
      self->text += t;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
};

/** The global name as text ("" when it is not a string or number). */
inline std::string global(lua::LuaState& state, const char* name) {
  lang::String s = state.globals()->getString(name);
  return std::string(s.c_str(), static_cast<size_t>(s.length()));
}

} // namespace lualibstest

#endif
