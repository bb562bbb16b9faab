#ifndef LUA_LUASTATE_H
#define LUA_LUASTATE_H

#include "lang/Object.h"
#include "lang/String.h"
#include "lua/LuaFunctor.h"
#include "lua/LuaTable.h"

#include "lua.h"

namespace io {
class InputStream;
}

namespace lua {

class LuaFunction;
template <class T>
class LuaStateMethodDispatcher;

/**
 * The Lua interpreter (or one coroutine thread of it) with typed, checked
 * access to its stack.
 *
 * The main state opens the libraries base, package, table, io, os, string and
 * math (not debug) and replaces the global `error`. Every Lua error reaches
 * native code as a lua::LuaException whose text is the error followed by the
 * script's call stack ("\nCall stack:\n" and one "source(line)\n" per calling
 * function, then "(end)\n"), or " (call stack not available)".
 *
 * The bridge's calls into Lua (call, compile, lua::LuaFunction,
 * lua::LuaObject::call, lua::LuaTable::read) are protected: Lua unwinds its
 * own records before the exception is thrown, so native code may catch a
 * script error and carry on, also while a script is running. An exception
 * thrown by a native function crosses the script as a Lua error whose value
 * is the exception's text (which a script's pcall receives) and is rethrown
 * with its own type when it reaches the native code that called into Lua.
 *
 * Not thread-safe: one thread at a time. Every lua::LuaTable, lua::LuaFunction
 * and lua::LuaObject must be destroyed before its state.
 */
class LuaState : public lang::Object {
public:
  /** Lua's own type codes. */
  enum Type {
    TYPE_NONE = -1,
    TYPE_NIL = 0,
    TYPE_BOOLEAN = 1,
    TYPE_LIGHTUSERDATA = 2,
    TYPE_NUMBER = 3,
    TYPE_STRING = 4,
    TYPE_TABLE = 5,
    TYPE_FUNCTION = 6,
    TYPE_USERDATA = 7,
    TYPE_THREAD = 8
  };

  /**
   * The main interpreter.
   * @exception LuaException "Failed to initialized Lua interpreter".
   */
  LuaState();

  /** A coroutine state on a new thread of parent (sharing its globals). */
  explicit LuaState(lua_State* parent);

  ~LuaState() override;

  /** A new coroutine state of this state's interpreter; the caller owns it. */
  LuaState* newThread();

  /**
   * The limits within which lua::LuaTable::read runs table text on this
   * interpreter, each a base plus a share per byte of the text. The defaults
   * leave saved data and data files far inside them; a program that reads
   * many hostile texts (a fuzzer) sets small ones, so that a text that loops
   * stops soon.
   */
  struct TableTextLimits {
    /**
     * Checks of the instruction budget (one per checkInstructions
     * instructions, and one per 2 KiB that the text allocates), plus one per
     * checkBytes bytes of text (none when checkBytes is not positive).
     */
    long checks = 10000;
    long checkBytes = 10;
    int checkInstructions = 1000;
    /** Interpreter memory that reading may take, in bytes, plus memoryPerByte per byte of text. */
    long long memory = 32ll << 20;
    long long memoryPerByte = 64;
    /** Processor time of the run in nanoseconds, plus timePerByteNs per byte of text. */
    long long timeNs = 2000000000ll;
    long long timePerByteNs = 1000;
  };

  /** The limits of later table-text reads on this interpreter (shared by its coroutine states). */
  void setTableTextLimits(const TableTextLimits& limits);
  const TableTextLimits& tableTextLimits() const;

  /** The interpreter (or coroutine thread) this state works on. */
  lua_State* getState() const { return m_L; }

  /** The globals table. */
  LuaTable* globals() { return &m_globals; }

  /** "NIL", "BOOLEAN", "LIGHTUSERDATA", "NUMBER", "STRING", "TABLE", "FUNCTION", "USERDATA", "THREAD", else "INVALID". */
  static const char* toString(Type type);

  // Stack.
  int top() const { return lua_gettop(m_L); }
  void setTop(int index) { lua_settop(m_L, index); }
  void pop(int n) { lua_settop(m_L, -n - 1); }
  void push(int index) { lua_pushvalue(m_L, index); }
  void remove(int index) { lua_remove(m_L, index); }
  void insert(int index) { lua_insert(m_L, index); }
  void replace(int index) { lua_replace(m_L, index); }
  int status() const { return lua_status(m_L); }
  /** Lua's index of upvalue i (-10002 - i). */
  static int upValueIndex(int i) { return LUA_GLOBALSINDEX - i; }

  // Tests; they never fail. A position outside the stack has type TYPE_NONE.
  int type(int index) const { return isValidIndex(index) ? lua_type(m_L, index) : LUA_TNONE; }
  /** Type nil only: a position beyond the top is not nil. */
  bool isNil(int index) const { return type(index) == LUA_TNIL; }
  bool isBoolean(int index) const { return type(index) == LUA_TBOOLEAN; }
  /** A number or a string that converts to one. */
  bool isNumber(int index) const { return isValidIndex(index) && lua_isnumber(m_L, index) != 0; }
  /** A string or a number. */
  bool isString(int index) const { return isValidIndex(index) && lua_isstring(m_L, index) != 0; }
  bool isTable(int index) const { return type(index) == LUA_TTABLE; }
  bool isFunction(int index) const { return type(index) == LUA_TFUNCTION; }
  bool isCFunction(int index) const { return isValidIndex(index) && lua_iscfunction(m_L, index) != 0; }
  /** Full or light userdata. */
  bool isUserData(int index) const { return isValidIndex(index) && lua_isuserdata(m_L, index) != 0; }
  bool isLightUserData(int index) const { return type(index) == LUA_TLIGHTUSERDATA; }
  bool equal(int a, int b) const { return lua_equal(m_L, a, b) != 0; }
  bool lessThan(int a, int b) const { return lua_lessthan(m_L, a, b) != 0; }
  bool rawEqual(int a, int b) const { return lua_rawequal(m_L, a, b) != 0; }

  /**
   * Returns when the value at index has exactly the type.
   * @exception LuaException "Excepted type {0} at stack position {1} but found {2}{3}".
   */
  void checkType(int index, Type type) const {
    if (this->type(index) != type)
      throwTypeError(index, type);
  }

  // Checked conversions: the value must have exactly the type (a number is
  // never a string here, nor a numeric string a number).
  bool toBoolean(int index) const {
    checkType(index, TYPE_BOOLEAN);
    return lua_toboolean(m_L, index) != 0;
  }
  float toNumber(int index) const {
    checkType(index, TYPE_NUMBER);
    return lua_tonumber(m_L, index);
  }
  const char* toString(int index) const {
    checkType(index, TYPE_STRING);
    return lua_tostring(m_L, index);
  }
  void* toLightUserData(int index) const {
    checkType(index, TYPE_LIGHTUSERDATA);
    return lua_touserdata(m_L, index);
  }
  void* toUserData(int index) const {
    checkType(index, TYPE_USERDATA);
    return lua_touserdata(m_L, index);
  }
  /** A new handle to the table at index. */
  LuaTable toTable(int index);
  /** A new handle to the function at index. */
  LuaFunction toFunction(int index);
  void toValue(int index, LuaFunction& out);
  /**
   * The native function at index.
   * @exception LuaException "Excepted type C-function at stack position {0} but found {1}".
   */
  lua_CFunction toCFunction(int index) const;

  // Pushing.
  void pushBoolean(bool value) { lua_pushboolean(m_L, value ? 1 : 0); }
  void pushNumber(float value) { lua_pushnumber(m_L, value); }
  void pushString(const char* value) { lua_pushstring(m_L, value); }
  /** With its length: bytes after a zero byte are kept. */
  void pushString(const lang::String& value) { lua_pushlstring(m_L, value.c_str(), value.length()); }
  static void pushString(lua_State* L, const char* value) { lua_pushstring(L, value); }
  static void pushString(lua_State* L, const lang::String& value) {
    lua_pushlstring(L, value.c_str(), value.length());
  }
  void pushNil() { lua_pushnil(m_L); }
  void pushCFunction(lua_CFunction fn) { lua_pushcfunction(m_L, fn); }
  void pushLightUserData(void* p) { lua_pushlightuserdata(m_L, p); }
  void pushCClosure(lua_CFunction fn, int upvalueCount) { lua_pushcclosure(m_L, fn, upvalueCount); }
  /** The referenced table, or nil for a null pointer or an empty handle. */
  static void pushTable(lua_State* L, const LuaTable* table);
  /** The referenced function, or nil for a null pointer or an empty handle. */
  static void pushFunction(lua_State* L, const LuaFunction* function);

  // Tables on the stack; each checks that index holds a table first.
  void getTable(int index);
  void rawGet(int index);
  void setTable(int index);
  void rawSet(int index);
  void rawGetI(int index, int n);
  void rawSetI(int index, int n);
  bool next(int index);
  void newTable() { lua_newtable(m_L); }

  /** Sets the table on top as the environment of the function at index (and pops it). */
  void setFEnv(int index);
  /** Pushes the environment of the function at index. */
  void getFEnv(int index);

  /**
   * Calls the function below the argumentCount arguments on top, protected,
   * leaving resultCount results. A script error throws lua::LuaException with
   * the call stack at the error; an exception thrown by a native function is
   * rethrown with its own type. The function and the arguments are gone in
   * either case.
   */
  void call(int argumentCount, int resultCount);

  /**
   * Resumes this state as a coroutine: 0 when it finished, 1 when it yielded.
   * An error throws lua::LuaException (or the native exception that caused it).
   */
  int resume(int argumentCount);

  /** lua_yield; a raw native returns its result. */
  int yield(int resultCount) { return lua_yield(m_L, resultCount); }

  /**
   * Compiles the chunk and runs it, with environment as its environment
   * when not null. The stack top is put back in every case.
   * @exception LuaException "Error while compiling Lua: {0}" for a chunk that
   *            does not compile; the run-time error for one that fails.
   */
  void compile(const char* buffer, int size, const lang::String& name, LuaTable* environment);
  /** As above, reading size bytes (or up to the end when size is negative) in blocks of 2048. */
  void compile(io::InputStream* stream, int size, const lang::String& name, LuaTable* environment);

  /**
   * The panic function and the scripts' `error`. As `error` it raises its
   * first argument as the Lua error value (a script's pcall receives it
   * unchanged); native code that the error reaches receives a
   * lua::LuaException with the value's text and the call stack of the
   * script that called `error`. As the panic function it throws that
   * exception directly. Never returns.
   */
  static int handleError(lua_State* L);

  /** Appends the call-stack text to the zero-terminated text in buffer (size bytes). */
  static void appendStackTrace(char* buffer, int size, lua_State* L);

  /** Throws "Incorrect table type at stack position {0} {1}". */
  void incorrectType(int index);

  /**
   * The native object address of the object table at index (its element 0).
   * @exception LuaException when the value is not such a table.
   */
  static void* getThisPtr(lua_State* L, int index);

  /**
   * The lua::LuaState registered for L (null when L is a coroutine that the
   * scripts created) and the three upvalues of the running native closure.
   */
  static void getDispatchData(lua_State* L, LuaState** state, LuaFunctor* functor);

  /** Pushes a native closure that calls method on object with the running state. */
  template <class T>
  void pushMethodClosure(T* object, int (T::*method)(LuaState*));

  /**
   * The context of one native call: the state to work on (a temporary one
   * for a coroutine that the scripts created, so the native works on that
   * coroutine's stack) and the bound object and member function.
   */
  class DispatchScope {
  public:
    explicit DispatchScope(lua_State* L) : m_view(nullptr) {
      getDispatchData(L, &m_state, &m_functor);
      if (!m_state)
        makeView(L);
    }
    ~DispatchScope() {
      if (m_view)
        destroyView();
    }
    LuaState* state() const { return m_state; }
    const LuaFunctor& functor() const { return m_functor; }

    /**
     * Called inside catch (...): keeps the exception for rethrowing and pushes
     * its text as the Lua error value; Lua's own errors and foreign exceptions
     * are rethrown unchanged.
     */
    void storeException();

  private:
    LuaState* m_state;
    LuaFunctor m_functor;
    LuaState* m_view;

    void makeView(lua_State* L);
    void destroyView();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
  };

  /** Per-interpreter bookkeeping of the bridge (opaque). */
  struct Shared;

private:
  struct ThreadView {};

  lua_State* m_L;
  LuaTable m_globals;
  /** -1 for the main state, -2 for a temporary view, else the thread's registry reference. */
  int m_threadRef;
  /** Error and budget bookkeeping of the interpreter, owned by the main state. */
  Shared* m_shared;

  friend class LuaTable;
  friend class LuaFunction;
  friend class LuaObject;

  LuaState(lua_State* L, ThreadView);

  [[noreturn]] void throwTypeError(int index, Type type) const;
  /** False for 0 and for a negative position below the bottom of the stack. */
  bool isValidIndex(int index) const {
    return index > 0 || index <= LUA_REGISTRYINDEX || (index < 0 && -index <= lua_gettop(m_L));
  }
  void registerState();
  static Shared* sharedOf(lua_State* L);

  /** lua_pcall with the message handler; throws after Lua has unwound. */
  void protectedCall(int argumentCount, int resultCount);
  /** Throws for the error value on top after a failed protected call or load. */
  [[noreturn]] void throwFailure(int status, bool compiling);

  /**
   * Loads a chunk through reader and runs it. As table text (tableText true)
   * a precompiled chunk is refused, the environment table is also passed as
   * the chunk's argument, strings have no methods, memory is capped while it
   * is compiled and run, and the run is stopped after an instruction budget
   * proportional to size (allocated bytes count against it too) or after a
   * processor time proportional to size.
   */
  void compileChunk(lua_Reader reader, void* data, int size, const lang::String& name, LuaTable* environment,
                    bool tableText);
  /** Reads Lua-table text from stream into table (lua::LuaTable::read). */
  void compileTableText(io::InputStream* stream, int size, const lang::String& name, LuaTable* table);

  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;
};

} // namespace lua

#include "lua/LuaStateMethodDispatcher.h"

namespace lua {

template <class T>
void LuaState::pushMethodClosure(T* object, int (T::*method)(LuaState*)) {
  LuaFunctor f(object, method);
  lua_pushlightuserdata(m_L, f.object);
  lua_pushlightuserdata(m_L, f.method[0]);
  lua_pushlightuserdata(m_L, f.method[1]);
  lua_pushcclosure(m_L, &LuaStateMethodDispatcher<T>::dispatch, 3);
}

} // namespace lua

#endif
