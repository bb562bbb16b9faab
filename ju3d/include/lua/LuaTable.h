#ifndef LUA_LUATABLE_H
#define LUA_LUATABLE_H

#include "lang/Object.h"
#include "lang/String.h"

namespace io {
class InputStream;
class OutputStream;
} // namespace io

namespace lua {

class LuaState;
class LuaTableVisitor;

/**
 * A handle to one Lua table, held through its own registry reference: the
 * table lives at least as long as any handle to it, and native code can keep
 * it across calls without placing it on the stack. Copying a handle takes a
 * second reference to the same table.
 *
 * Every get, set and test is a raw access (no metamethods) that leaves the
 * stack as it was. Keys are a lang::String, a C string or an int index.
 * Operations on a handle that refers to no table are a caller error.
 *
 * The handle holds a plain pointer to its lua::LuaState and must be destroyed
 * before it.
 */
class LuaTable : public lang::Object {
public:
  /** Refers to nothing. */
  LuaTable();
  /** A new empty table in state (nothing when state is null). */
  explicit LuaTable(LuaState* state);
  LuaTable(const LuaTable& other);
  /** Takes the new reference before dropping the old one (self-assignment keeps the table). */
  LuaTable& operator=(const LuaTable& other);
  ~LuaTable() override;

  void setString(const lang::String& key, const lang::String& value);
  void setString(const lang::String& key, const char* value);
  void setString(const char* key, const lang::String& value);
  void setString(const char* key, const char* value);
  void setString(int index, const lang::String& value);
  void setString(int index, const char* value);

  void setNumber(const lang::String& key, float value);
  void setNumber(const char* key, float value);
  void setNumber(int index, float value);

  void setBoolean(const lang::String& key, bool value);
  void setBoolean(const char* key, bool value);
  void setBoolean(int index, bool value);

  /** Stores the table of value, or nil for an empty handle. */
  void setTable(const lang::String& key, const LuaTable& value);
  void setTable(const char* key, const LuaTable& value);
  void setTable(int index, const LuaTable& value);
  /** Stores the table of value, or nil for a null pointer or an empty handle. */
  void setTable(const lang::String& key, const LuaTable* value);
  void setTable(const char* key, const LuaTable* value);
  void setTable(int index, const LuaTable* value);

  /** Stores nil. */
  void remove(const lang::String& key);
  void remove(const char* key);
  void remove(int index);

  /** The string, or a number's text as Lua prints numbers, else "". */
  lang::String getString(const lang::String& key) const;
  lang::String getString(const char* key) const;
  lang::String getString(int index) const;

  /** The number, or the value of a numeric string, else 0. */
  float getNumber(const lang::String& key) const;
  float getNumber(const char* key) const;
  float getNumber(int index) const;

  /** Lua truth: false only for nil and false. */
  bool getBoolean(const lang::String& key) const;
  bool getBoolean(const char* key) const;
  bool getBoolean(int index) const;

  /**
   * A new handle to the nested table.
   * @exception LuaException "Tried to get value {0} from table, but type was {1} instead of {2}".
   */
  LuaTable getTable(const lang::String& key) const;
  LuaTable getTable(const char* key) const;
  LuaTable getTable(int index) const;

  bool isNil(const lang::String& key) const;
  bool isNil(const char* key) const;
  bool isNil(int index) const;
  /** A string or a number. */
  bool isString(const lang::String& key) const;
  bool isString(const char* key) const;
  bool isString(int index) const;
  /** A number or a numeric string. */
  bool isNumber(const lang::String& key) const;
  bool isNumber(const char* key) const;
  bool isNumber(int index) const;
  bool isTable(const lang::String& key) const;
  bool isTable(const char* key) const;
  bool isTable(int index) const;
  bool isBoolean(const lang::String& key) const;
  bool isBoolean(const char* key) const;
  bool isBoolean(int index) const;

  /** Pushes the value of the key and leaves it on the stack. */
  void pushMember(const lang::String& key) const;
  void pushMember(const char* key) const;
  void pushMember(int index) const;

  /** The number of entries, counting every key. */
  int size() const;

  /**
   * Walks the table: start(), every entry (the key "_G" skipped, numeric keys
   * truncated to int, nested tables between openTable and closeTable,
   * functions and userdata skipped), end(). A nested table that is already
   * being walked (a cycle) is skipped.
   * @exception LuaException for a key that is neither a string nor a number.
   */
  void traverse(LuaTableVisitor& visitor) const;

  /**
   * Writes the table's body as Lua-table text at margin spaces: bracketed
   * fields of a table constructor when bracketed is true, assignment
   * statements otherwise (whole files: margin 0, not bracketed). The text
   * always compiles back to the same values: strings are escaped, keys that
   * are not Lua names are bracketed, a table that contains itself is written
   * once (its cycles as nil), NaN and infinities as 0/0, 1/0 and -1/0, and
   * numbers in "%g" form when that reads back as the same float, otherwise
   * in the shortest form that does. Entries under "_G" are never written.
   * Stream errors pass through.
   */
  void write(io::OutputStream* stream, int margin, bool bracketed) const;

  /** Writes the value at a stack position of the table's state as Lua text. */
  void writeValue(io::OutputStream* stream, int index, int margin) const;

  /** Writes the bytes of a zero-terminated text, one stream call per byte. */
  static void writeString(io::OutputStream* stream, const char* text);
  /** Writes count spaces. */
  static void writeMargin(io::OutputStream* stream, int count);
  /** Writes one byte. */
  static void writeChar(io::OutputStream* stream, int ch);

  /**
   * Runs the stream's Lua-table text (named after the stream) with this table
   * as its environment: every top-level assignment sets a key of this table;
   * other keys keep their values. The text is data: precompiled chunks are
   * refused, strings have no methods while it runs, the interpreter's memory
   * is capped while it is read (32 MiB plus 64 bytes per byte of text), and a
   * text that runs (or copies strings) far longer than its size warrants, or
   * takes more processor time (2 s plus 1 ms per KB of text), is stopped
   * (the state's lua::LuaState::TableTextLimits; these are the defaults).
   * @exception LuaException "Error while compiling Lua: {0}" for a text that
   *            does not compile; the run-time error for one that fails while
   *            it runs (the table keeps what was assigned before), such as
   *            "string methods are not available to table text (tried '{0}')"
   *            or "table text runs too long (instruction limit reached)"
   *            (or "(time limit reached)");
   *            "Table text {0} needs more memory than the {1} bytes allowed
   *            while reading it".
   */
  void read(io::InputStream* stream);

  /** The state (null for a handle made without one). */
  LuaState* luaState() const { return m_state; }
  /** The registry reference, -1 when the handle refers to nothing. */
  int ref() const { return m_ref; }
  /** Whether the handle refers to a table. */
  bool isValid() const { return m_ref >= 0; }

protected:
  LuaState* m_state;
  int m_ref;

private:
  friend class LuaState;
  /** Adopts an existing registry reference. */
  LuaTable(LuaState* state, int ref) : m_state(state), m_ref(ref) {}
};

} // namespace lua

#endif
