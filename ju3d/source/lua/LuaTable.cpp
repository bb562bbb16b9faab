#include "lua/LuaTable.h"

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "lang/Array.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTableVisitor.h"
#include "lua/ReturnValue.h"

#include "RegistryRef.h"

#include "lauxlib.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace lua {

namespace {

/**
 * Nesting depth beyond which the writer writes a table as nil and the walker
 * skips it: deeper text would not compile back (the Lua parser stops at
 * about 200 nested levels), and the native recursion stays bounded.
 */
const int MAX_NESTING = 150;

/**
 * Registers that the Lua compiler may hold along the path of nested table
 * constructors (a function has at most 250): one per open constructor, one
 * per key that may sit in a register, and up to 49 list values pending
 * before each nested table in a list (they are stored in batches of 50).
 * A nested table that would pass this is written as nil.
 */
const int MAX_REGISTERS = 200;
const int LIST_BATCH = 50;

// Raw access with the three key forms. get: the table is on top; pushes the
// value. set: the table is on top; push(L) pushes the value.

inline void rawGetKey(lua_State* L, const lang::String& key) {
  lua_pushlstring(L, key.c_str(), key.length());
  lua_rawget(L, -2);
}
inline void rawGetKey(lua_State* L, const char* key) {
  lua_pushstring(L, key);
  lua_rawget(L, -2);
}
inline void rawGetKey(lua_State* L, int key) { lua_rawgeti(L, -1, key); }

template <class P>
inline void rawSetKey(lua_State* L, const lang::String& key, P push) {
  lua_pushlstring(L, key.c_str(), key.length());
  push(L);
  lua_rawset(L, -3);
}
template <class P>
inline void rawSetKey(lua_State* L, const char* key, P push) {
  lua_pushstring(L, key);
  push(L);
  lua_rawset(L, -3);
}
template <class P>
inline void rawSetKey(lua_State* L, int key, P push) {
  push(L);
  lua_rawseti(L, -2, key);
}

template <class K, class P>
void setEntry(LuaState* state, int ref, const K& key, P push) {
  lua_State* L = state->getState();
  LuaStackRestore restore(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  rawSetKey(L, key, push);
}

/** Pushes the table and the key's value; returns the state's interpreter. */
template <class K>
lua_State* pushEntry(LuaState* state, int ref, const K& key) {
  lua_State* L = state->getState();
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  rawGetKey(L, key);
  return L;
}

template <class K>
int entryType(LuaState* state, int ref, const K& key) {
  LuaStackRestore restore(state);
  lua_State* L = pushEntry(state, ref, key);
  return lua_type(L, -1);
}

template <class K>
lang::String entryString(LuaState* state, int ref, const K& key) {
  LuaStackRestore restore(state);
  lua_State* L = pushEntry(state, ref, key);
  int t = lua_type(L, -1);
  if (t != LUA_TSTRING && t != LUA_TNUMBER)
    return lang::String();
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  return lang::String(s, static_cast<int>(len));
}

template <class K>
float entryNumber(LuaState* state, int ref, const K& key) {
  LuaStackRestore restore(state);
  lua_State* L = pushEntry(state, ref, key);
  return lua_tonumber(L, -1);
}

template <class K>
bool entryBoolean(LuaState* state, int ref, const K& key) {
  LuaStackRestore restore(state);
  lua_State* L = pushEntry(state, ref, key);
  return lua_toboolean(L, -1) != 0;
}

template <class K>
bool entryIsString(LuaState* state, int ref, const K& key) {
  LuaStackRestore restore(state);
  lua_State* L = pushEntry(state, ref, key);
  return lua_isstring(L, -1) != 0;
}

template <class K>
bool entryIsNumber(LuaState* state, int ref, const K& key) {
  LuaStackRestore restore(state);
  lua_State* L = pushEntry(state, ref, key);
  return lua_isnumber(L, -1) != 0;
}

template <class K>
LuaTable entryTable(LuaState* state, int ref, const K& key) {
  int t;
  {
    LuaStackRestore restore(state);
    lua_State* L = pushEntry(state, ref, key);
    t = lua_type(L, -1);
    if (t == LUA_TTABLE)
      return state->toTable(-1);
  }
  lang::throwError(LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
                                             key, LuaState::toString(static_cast<LuaState::Type>(t)),
                                             LuaState::toString(LuaState::TYPE_TABLE))));
}

template <class K>
void pushEntryValue(LuaState* state, int ref, const K& key) {
  lua_State* L = pushEntry(state, ref, key);
  lua_remove(L, -2);
}

struct PushString {
  const char* s;
  size_t len;
  void operator()(lua_State* L) const {
    if (s)
      lua_pushlstring(L, s, len);
    else
      lua_pushnil(L);
  }
};
struct PushNumber {
  float v;
  void operator()(lua_State* L) const { lua_pushnumber(L, v); }
};
struct PushBoolean {
  bool v;
  void operator()(lua_State* L) const { lua_pushboolean(L, v ? 1 : 0); }
};
struct PushTable {
  const LuaTable* t;
  void operator()(lua_State* L) const { LuaState::pushTable(L, t); }
};
struct PushNil {
  void operator()(lua_State* L) const { lua_pushnil(L); }
};

PushString str(const lang::String& s) { return PushString{s.c_str(), static_cast<size_t>(s.length())}; }
PushString str(const char* s) { return PushString{s, s ? strlen(s) : 0}; }

} // namespace

// Handle lifetime

LuaTable::LuaTable() : m_state(nullptr), m_ref(-1) {}

LuaTable::LuaTable(LuaState* state) : m_state(state), m_ref(-1) {
  if (state) {
    lua_State* L = state->getState();
    lua_newtable(L);
    m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  }
}

LuaTable::LuaTable(const LuaTable& other)
    : lang::Object(), m_state(other.m_state), m_ref(copyRegistryRef(other.m_state, other.m_ref)) {}

LuaTable& LuaTable::operator=(const LuaTable& other) {
  const int ref = copyRegistryRef(other.m_state, other.m_ref);
  releaseRegistryRef(m_state, m_ref);
  m_state = other.m_state;
  m_ref = ref;
  return *this;
}

LuaTable::~LuaTable() { releaseRegistryRef(m_state, m_ref); }

// Entries

#define LUATABLE_FOR_KEYS(MACRO) \
  MACRO(const lang::String&)     \
  MACRO(const char*)             \
  MACRO(int)

#define LUATABLE_DEFINE(K)                                                                                      \
  void LuaTable::setString(K key, const lang::String& value) { setEntry(m_state, m_ref, key, str(value)); }    \
  void LuaTable::setString(K key, const char* value) { setEntry(m_state, m_ref, key, str(value)); }            \
  void LuaTable::setNumber(K key, float value) { setEntry(m_state, m_ref, key, PushNumber{value}); }           \
  void LuaTable::setBoolean(K key, bool value) { setEntry(m_state, m_ref, key, PushBoolean{value}); }          \
  void LuaTable::setTable(K key, const LuaTable& value) { setEntry(m_state, m_ref, key, PushTable{&value}); }  \
  void LuaTable::setTable(K key, const LuaTable* value) { setEntry(m_state, m_ref, key, PushTable{value}); }   \
  void LuaTable::remove(K key) { setEntry(m_state, m_ref, key, PushNil{}); }                                   \
  lang::String LuaTable::getString(K key) const { return entryString(m_state, m_ref, key); }                  \
  float LuaTable::getNumber(K key) const { return entryNumber(m_state, m_ref, key); }                         \
  bool LuaTable::getBoolean(K key) const { return entryBoolean(m_state, m_ref, key); }                        \
  LuaTable LuaTable::getTable(K key) const { return entryTable(m_state, m_ref, key); }                        \
  bool LuaTable::isNil(K key) const { return entryType(m_state, m_ref, key) == LUA_TNIL; }                    \
  bool LuaTable::isString(K key) const { return entryIsString(m_state, m_ref, key); }                         \
  bool LuaTable::isNumber(K key) const { return entryIsNumber(m_state, m_ref, key); }                         \
  bool LuaTable::isTable(K key) const { return entryType(m_state, m_ref, key) == LUA_TTABLE; }                \
  bool LuaTable::isBoolean(K key) const { return entryType(m_state, m_ref, key) == LUA_TBOOLEAN; }            \
  void LuaTable::pushMember(K key) const { pushEntryValue(m_state, m_ref, key); }

LUATABLE_FOR_KEYS(LUATABLE_DEFINE)

#undef LUATABLE_DEFINE
#undef LUATABLE_FOR_KEYS

int LuaTable::size() const {
  lua_State* L = m_state->getState();
  LuaStackRestore restore(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
  int count = 0;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    ++count;
    lua_pop(L, 1);
  }
  return count;
}

// Traversal

namespace {

bool isGlobalsKey(lua_State* L, int index) {
  size_t len = 0;
  const char* k = lua_tolstring(L, index, &len);
  return len == 2 && k[0] == '_' && k[1] == 'G';
}

/** Walks the table at absolute index t; path holds the tables being walked. */
void walk(LuaState* state, int t, LuaTableVisitor& visitor, lang::Array<const void*>& path) {
  lua_State* L = state->getState();
  LuaStackRestore restore(L);
  lua_checkstack(L, 4); // each nesting level holds a key and a value
  lua_pushnil(L);
  while (lua_next(L, t)) {
    const char* name = nullptr;
    int index = 0;
    if (lua_type(L, -2) == LUA_TSTRING) {
      if (isGlobalsKey(L, -2)) {
        lua_pop(L, 1);
        continue;
      }
      name = lua_tostring(L, -2);
    } else {
      index = luaNumberToInt(state->toNumber(-2));
    }
    switch (lua_type(L, -1)) {
    case LUA_TSTRING:
      if (name)
        visitor.visit(name, lua_tostring(L, -1));
      else
        visitor.visit(index, lua_tostring(L, -1));
      break;
    case LUA_TNUMBER:
      if (name)
        visitor.visit(name, static_cast<double>(lua_tonumber(L, -1)));
      else
        visitor.visit(index, static_cast<double>(lua_tonumber(L, -1)));
      break;
    case LUA_TBOOLEAN:
      if (name)
        visitor.visit(name, lua_toboolean(L, -1) != 0);
      else
        visitor.visit(index, lua_toboolean(L, -1) != 0);
      break;
    case LUA_TNIL:
      if (name)
        visitor.visit(name);
      else
        visitor.visit(index);
      break;
    case LUA_TTABLE: {
      const void* p = lua_topointer(L, -1);
      if (path.indexOf(p) >= 0 || path.m_size >= MAX_NESTING)
        break;
      visitor.openTable(name);
      path.add(p);
      walk(state, lua_gettop(L), visitor, path);
      path.remove(path.m_size - 1);
      visitor.closeTable();
      break;
    }
    default:
      break;
    }
    lua_pop(L, 1);
  }
}

} // namespace

void LuaTable::traverse(LuaTableVisitor& visitor) const {
  lua_State* L = m_state->getState();
  LuaStackRestore restore(L);
  visitor.start();
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
  lang::Array<const void*> path;
  path.add(lua_topointer(L, -1));
  walk(m_state, lua_gettop(L), visitor, path);
  visitor.end();
}

// Writing

namespace {

/**
 * The number's text: "%g" when that reads back as the same float, else the
 * shortest precision that does; NaN and infinities as expressions.
 */
void formatNumber(float v, char* buffer, int size) {
  if (v != v) {
    snprintf(buffer, size, "0/0");
    return;
  }
  if (isinf(v)) {
    snprintf(buffer, size, v > 0 ? "1/0" : "-1/0");
    return;
  }
  snprintf(buffer, size, "%g", static_cast<double>(v));
  for (int precision = 7; precision <= 9 && strtof(buffer, nullptr) != v; ++precision)
    snprintf(buffer, size, "%.*g", precision, static_cast<double>(v));
}

bool isReservedWord(const char* s, size_t len) {
  static const char* const words[] = {"and",   "break", "do",  "else", "elseif", "end",   "false",
                                      "for",   "function", "if", "in",  "local", "nil",   "not",
                                      "or",    "repeat", "return", "then", "true", "until", "while"};
  for (const char* w : words) {
    if (strlen(w) == len && memcmp(w, s, len) == 0)
      return true;
  }
  return false;
}

/** A Lua name: a letter or '_', then letters, digits and '_', and not a reserved word. */
bool isLuaName(const char* s, size_t len) {
  if (len == 0)
    return false;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (!(letter || (digit && i > 0)))
      return false;
  }
  return !isReservedWord(s, len);
}

class Writer {
public:
  Writer(io::OutputStream* stream, lua_State* L) : m_out(stream), m_L(L) {}

  void byte(int c) {
    char b = static_cast<char>(c);
    m_out->write(&b, 1);
  }

  void text(const char* s) {
    while (*s)
      byte(static_cast<unsigned char>(*s++));
  }

  void margin(int count) {
    for (int i = 0; i < count; ++i)
      byte(' ');
  }

  /** A double-quoted Lua string literal of all len bytes. */
  void quoted(const char* s, size_t len) {
    byte('"');
    for (size_t i = 0; i < len; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      switch (c) {
      case '"':
        text("\\\"");
        break;
      case '\\':
        text("\\\\");
        break;
      case '\n':
        text("\\n");
        break;
      case '\r':
        text("\\r");
        break;
      default:
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
          char esc[8];
          snprintf(esc, sizeof(esc), "\\%03u", static_cast<unsigned>(c));
          text(esc);
        } else {
          byte(c);
        }
      }
    }
    byte('"');
  }

  void number(float v) {
    char buffer[32];
    formatNumber(v, buffer, sizeof(buffer));
    text(buffer);
  }

  /** The value at absolute index at margin m; a table there costs the compiler cost registers. */
  void value(int index, int m, int cost = 1) {
    lua_State* L = m_L;
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      text(lua_toboolean(L, index) ? "true" : "false");
      break;
    case LUA_TNUMBER:
      number(lua_tonumber(L, index));
      break;
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      quoted(s, len);
      break;
    }
    case LUA_TTABLE: {
      const void* p = lua_topointer(L, index);
      if (m_path.indexOf(p) >= 0 || m_path.m_size >= MAX_NESTING || m_registers + cost > MAX_REGISTERS) {
        // A table that contains itself is written once; its cycles read as nil.
        text("nil");
        break;
      }
      text("{\n");
      m_path.add(p);
      m_registers += cost;
      body(index, m + 4, true);
      m_registers -= cost;
      m_path.remove(m_path.m_size - 1);
      byte('\n');
      margin(m);
      byte('}');
      break;
    }
    default:
      text("nil");
      break;
    }
  }

  /** The body of the table at absolute index t. */
  void body(int t, int m, bool bracketed) {
    lua_State* L = m_L;
    LuaStackRestore restore(L);
    bool stringWritten = false; // a string-keyed entry has been seen
    bool firstBare = true;      // the next bare value is the first
    bool bareOpen = false;      // bare values written and not yet closed by a separator
    int bareCount = 0;          // bare values written
    lua_checkstack(L, 4);       // each nesting level holds a key and a value
    lua_pushnil(L);
    while (lua_next(L, t)) {
      int value = lua_gettop(L);
      int key = value - 1;
      int keyType = lua_type(L, key);
      if (keyType == LUA_TSTRING) {
        if (!isGlobalsKey(L, key)) {
          size_t len = 0;
          const char* k = lua_tolstring(L, key, &len);
          if (bareOpen) {
            // Bare list values before a keyed field need a separator.
            text(",\n");
            bareOpen = false;
          }
          margin(m);
          int cost = 2;
          if (bracketed) {
            byte('[');
            quoted(k, len);
            byte(']');
          } else if (isLuaName(k, len)) {
            for (size_t i = 0; i < len; ++i)
              byte(static_cast<unsigned char>(k[i]));
          } else {
            // Not a statement of its own: index the table, which the reader
            // passes as the chunk's argument.
            text("(...)[");
            quoted(k, len);
            byte(']');
            cost = 3;
          }
          text(" = ");
          this->value(value, m, cost);
          if (bracketed)
            byte(',');
          byte('\n');
        }
        stringWritten = true;
        firstBare = false;
      } else if (bracketed) {
        if (!stringWritten) {
          if (firstBare)
            margin(m);
          else
            byte(',');
          this->value(value, m, bareCount % LIST_BATCH + 1);
          ++bareCount;
          firstBare = false;
          bareOpen = true;
        }
      } else if (keyType == LUA_TNUMBER || keyType == LUA_TBOOLEAN) {
        // Statements cannot hold bare values: write the key itself.
        margin(m);
        text("(...)[");
        this->value(key, m);
        text("] = ");
        this->value(value, m, 3);
        byte('\n');
      }
      lua_pop(L, 1);
    }
  }

  lang::Array<const void*> m_path;
  int m_registers = 0;

private:
  io::OutputStream* m_out;
  lua_State* m_L;
};

} // namespace

void LuaTable::write(io::OutputStream* stream, int margin, bool bracketed) const {
  lua_State* L = m_state->getState();
  LuaStackRestore restore(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
  Writer writer(stream, L);
  writer.m_path.add(lua_topointer(L, -1));
  writer.body(lua_gettop(L), margin, bracketed);
}

void LuaTable::writeValue(io::OutputStream* stream, int index, int margin) const {
  lua_State* L = m_state->getState();
  if (index < 0 && index > LUA_REGISTRYINDEX)
    index = lua_gettop(L) + index + 1;
  Writer writer(stream, L);
  writer.value(index, margin);
}

void LuaTable::writeString(io::OutputStream* stream, const char* text) {
  for (; *text; ++text)
    stream->write(text, 1);
}

void LuaTable::writeMargin(io::OutputStream* stream, int count) {
  for (int i = 0; i < count; ++i)
    stream->write(" ", 1);
}

void LuaTable::writeChar(io::OutputStream* stream, int ch) {
  char c = static_cast<char>(ch);
  stream->write(&c, 1);
}

// Reading

void LuaTable::read(io::InputStream* stream) {
  int available = stream->available();
  lang::String name = stream->toString();
  m_state->compileTableText(stream, available, name, this);
}

} // namespace lua
