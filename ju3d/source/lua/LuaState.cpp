#include "lua/LuaState.h"

#include "io/InputStream.h"
#include "lang/Format.h"
#include "lang/Throwable.h"
#include "lang/printable.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaFunction.h"
#include "lua/LuaStackRestore.h"

#include "lauxlib.h"
#include "lualib.h"

#include <atomic>
#include <exception>
#include <memory>
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace lua {

/**
 * Per-interpreter bookkeeping, owned by the main state and found from any
 * thread through the registry.
 *
 * pending: the exception that a native threw (or that the scripts' `error`
 * raised) while it travels through Lua as an error value; pendingValue (a
 * registry reference) is that value, so the message handler of a protected
 * call can tell whether the error that reached it is this one. matched is
 * set by the handler when it is.
 */
struct LuaState::Shared {
  std::exception_ptr pending;
  int pendingValueRef = LUA_NOREF;
  bool matched = false;
  int handlerRef = LUA_NOREF;
  long budget = 0;
  /** The limits of the table text being read, or null. */
  struct TextLimits* textLimits = nullptr;
  /** Registry reference of the string metatable used while table text runs. */
  int textStringMetaRef = LUA_NOREF;
  /** The limits of table-text reads. */
  LuaState::TableTextLimits textLimitSettings;
};

namespace {

/** Registry key of the interpreter's Shared record. */
char s_sharedKey;

const int ERROR_TEXT_SIZE = 2000;
const int TYPE_ERROR_TEXT_SIZE = 1000;
const int STACK_LINE_SIZE = 512;
const int STACK_LEVELS = 10;
const int READ_BLOCK_SIZE = 2048;

/**
 * Bytes that table text may allocate for one check of its budget: copying
 * strings (concatenation) is work that the instruction count does not see.
 * The processor time is limited too (LuaState::TableTextLimits): comparing
 * long strings or converting them to numbers is work inside one
 * instruction, so the budget alone does not bound the time.
 */
const long long BUDGET_ALLOCATED_BYTES_PER_CHECK = 2 << 10;

const int VIEW_THREAD_REF = -2;

/**
 * The last interpreter a native ran on and its state, per thread, so that a
 * native call usually skips the registry lookup. Any state's destruction
 * bumps the generation, which voids every cached entry.
 */
std::atomic<unsigned> s_stateGeneration(0);
struct DispatchCache {
  lua_State* L;
  LuaState* state;
  unsigned generation;
};
thread_local DispatchCache s_dispatchCache = {nullptr, nullptr, 0};

/** Appends text while it fits (with its terminator) into the buffer of size bytes. */
void appendText(char* buffer, int size, const char* text) {
  if (size <= 0)
    return;
  int n = static_cast<int>(strnlen(buffer, static_cast<size_t>(size - 1)));
  while (*text && n + 1 < size)
    buffer[n++] = *text++;
  buffer[n] = 0;
}

/**
 * The text of the value at index, for an error message: strings and numbers
 * as Lua converts them, as they are (cut at a zero byte; the first size - 1
 * bytes of it), other values described by type. The value itself is not
 * converted. The text may hold any byte: the line that prints it escapes
 * what would command a terminal.
 */
void valueText(lua_State* L, int index, char* buffer, int size) {
  buffer[0] = 0;
  int t = lua_type(L, index);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) {
    lua_pushvalue(L, index);
    const char* s = lua_tostring(L, -1);
    appendText(buffer, size, s ? s : "");
    lua_pop(L, 1);
  } else {
    char text[64];
    snprintf(text, sizeof(text), "(error object is a %s value)", lua_typename(L, t));
    appendText(buffer, size, text);
  }
}

LuaState::Shared* sharedFromUpvalue(lua_State* L) {
  return static_cast<LuaState::Shared*>(lua_touserdata(L, lua_upvalueindex(1)));
}

} // namespace

// Shared bookkeeping

LuaState::Shared* LuaState::sharedOf(lua_State* L) {
  lua_pushlightuserdata(L, &s_sharedKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  Shared* shared = static_cast<Shared*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return shared;
}

namespace {

void clearPending(lua_State* L, LuaState::Shared* shared) {
  shared->pending = nullptr;
  shared->matched = false;
  if (shared->pendingValueRef != LUA_NOREF) {
    luaL_unref(L, LUA_REGISTRYINDEX, shared->pendingValueRef);
    shared->pendingValueRef = LUA_NOREF;
  }
}

/** Keeps exception as the pending one; its Lua error value is the value on top (left there). */
void setPending(lua_State* L, LuaState::Shared* shared, std::exception_ptr exception) {
  clearPending(L, shared);
  lua_pushvalue(L, -1);
  shared->pendingValueRef = luaL_ref(L, LUA_REGISTRYINDEX);
  shared->pending = exception;
}

/** True (and the pending exception taken into out) when the value at index is the pending error. */
bool takePendingIfSame(lua_State* L, LuaState::Shared* shared, int index, std::exception_ptr& out) {
  if (!shared || !shared->pending || shared->pendingValueRef == LUA_NOREF)
    return false;
  index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
  lua_rawgeti(L, LUA_REGISTRYINDEX, shared->pendingValueRef);
  bool same = lua_rawequal(L, index, -1) != 0;
  lua_pop(L, 1);
  if (!same)
    return false;
  out = shared->pending;
  clearPending(L, shared);
  return true;
}

/**
 * Message handler of the bridge's protected calls. Runs at the point of the
 * error, before Lua unwinds: a pending native exception is let through
 * unchanged (and marked), anything else becomes its text followed by the
 * call stack.
 */
int messageHandler(lua_State* L) {
  LuaState::Shared* shared = sharedFromUpvalue(L);
  if (shared->pending && shared->pendingValueRef != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, shared->pendingValueRef);
    bool same = lua_rawequal(L, 1, -1) != 0;
    lua_pop(L, 1);
    if (same) {
      shared->matched = true;
      lua_settop(L, 1);
      return 1;
    }
  }
  char text[ERROR_TEXT_SIZE];
  valueText(L, 1, text, sizeof(text));
  LuaState::appendStackTrace(text, sizeof(text), L);
  lua_pushstring(L, text);
  return 1;
}

} // namespace

/**
 * The limits of one table text being read. Its allocator refuses blocks past
 * a limit on the memory taken since reading began, and counts the bytes
 * allocated, which the budget charges; the budget's hook also stops the text
 * when it has used its processor time.
 */
struct TextLimits {
  lua_Alloc inner;
  void* innerUd;
  long long limit;
  long long used;      // growth since reading began (frees of older blocks make it smaller)
  long long allocated; // bytes allocated and not yet charged to the budget
  bool exceeded;
  const char* name; // the text's chunk name
  long long timeLimitNs;
  long long startNs; // thread processor time when the text started to run
};

namespace {

/** Processor time of the calling thread in nanoseconds. */
long long threadTimeNs() {
  timespec t;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
    return 0;
  return static_cast<long long>(t.tv_sec) * 1000000000ll + t.tv_nsec;
}

void* limitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  TextLimits* m = static_cast<TextLimits*>(ud);
  long long old = ptr ? static_cast<long long>(osize) : 0;
  long long delta = static_cast<long long>(nsize) - old;
  if (nsize > 0 && delta > 0 && m->used + delta > m->limit) {
    m->exceeded = true;
    return nullptr;
  }
  void* p = m->inner(m->innerUd, ptr, osize, nsize);
  if (p || nsize == 0) {
    m->used += delta;
    if (delta > 0)
      m->allocated += delta;
  }
  return p;
}

/** __index of strings while table text runs: table text is data and calls no string methods. */
int refuseStringIndex(lua_State* L) {
  char key[48];
  key[0] = 0;
  if (lua_type(L, 2) == LUA_TSTRING) {
    size_t len = 0;
    const char* k = lua_tolstring(L, 2, &len);
    snprintf(key, sizeof(key), "%.*s", static_cast<int>(len < 40 ? len : 40), k);
    return luaL_error(L, "string methods are not available to table text (tried '%s')", key);
  }
  return luaL_error(L, "string methods are not available to table text");
}

/**
 * Count hook of table-text reading: stops a text that runs past its budget
 * (instructions, and the bytes it allocates) or its processor time.
 */
void budgetHook(lua_State* L, lua_Debug*) {
  lua_pushlightuserdata(L, &s_sharedKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  LuaState::Shared* shared = static_cast<LuaState::Shared*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (!shared)
    return;
  --shared->budget;
  TextLimits* limits = shared->textLimits;
  if (limits) {
    long long checks = limits->allocated / BUDGET_ALLOCATED_BYTES_PER_CHECK;
    limits->allocated -= checks * BUDGET_ALLOCATED_BYTES_PER_CHECK;
    shared->budget -= static_cast<long>(checks);
  }
  if (shared->budget < 0) {
    lua_pushstring(L, "table text runs too long (instruction limit reached)");
    lua_error(L);
  }
  if (limits && threadTimeNs() - limits->startNs > limits->timeLimitNs) {
    lua_pushstring(L, "table text runs too long (time limit reached)");
    lua_error(L);
  }
}

/**
 * The interpreter as table text sees it, for one read: strings without
 * methods, memory capped by a limiting allocator, and (once the text is
 * compiled) an instruction budget. Everything is put back at the end of the
 * scope; reads may nest.
 */
class TableTextScope {
public:
  TableTextScope(lua_State* L, LuaState::Shared* shared, long long textBytes, const char* name)
      : m_L(L), m_shared(shared), m_hook(lua_gethook(L)), m_mask(lua_gethookmask(L)), m_count(lua_gethookcount(L)),
        m_savedBudget(shared->budget), m_savedLimits(shared->textLimits), m_stringMetaRef(LUA_NOREF) {
    LuaStackRestore restore(L);
    // The strings' own metatable (with the string library as __index) is
    // kept aside and a refusing one takes its place.
    lua_pushliteral(L, "");
    if (!lua_getmetatable(L, -1))
      lua_pushnil(L);
    m_stringMetaRef = luaL_ref(L, LUA_REGISTRYINDEX);
    if (shared->textStringMetaRef == LUA_NOREF) {
      lua_createtable(L, 0, 1);
      lua_pushcfunction(L, &refuseStringIndex);
      lua_setfield(L, -2, "__index");
      shared->textStringMetaRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, shared->textStringMetaRef);
    lua_setmetatable(L, -2);

    const LuaState::TableTextLimits& settings = shared->textLimitSettings;
    m_limits.inner = lua_getallocf(L, &m_limits.innerUd);
    m_limits.limit = settings.memory + settings.memoryPerByte * (textBytes > 0 ? textBytes : 0);
    m_limits.used = 0;
    m_limits.allocated = 0;
    m_limits.exceeded = false;
    m_limits.name = name;
    m_limits.timeLimitNs = 0;
    m_limits.startNs = 0;
    lua_setallocf(L, &limitedAlloc, &m_limits);
    shared->textLimits = &m_limits;
  }

  ~TableTextScope() {
    lua_State* L = m_L;
    lua_setallocf(L, m_limits.inner, m_limits.innerUd);
    m_shared->textLimits = m_savedLimits;
    m_shared->budget = m_savedBudget;
    lua_sethook(L, m_hook, m_mask, m_count);
    LuaStackRestore restore(L);
    lua_pushliteral(L, "");
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_stringMetaRef);
    lua_setmetatable(L, -2);
    luaL_unref(L, LUA_REGISTRYINDEX, m_stringMetaRef);
  }

  /** Starts the instruction budget and the time limit: a base plus a share per byte of text each. */
  void startBudget(long long textBytes) {
    if (textBytes < 0)
      textBytes = 0;
    const LuaState::TableTextLimits& settings = m_shared->textLimitSettings;
    m_shared->budget =
        settings.checks + (settings.checkBytes > 0 ? static_cast<long>(textBytes / settings.checkBytes) : 0);
    m_limits.allocated = 0;
    m_limits.timeLimitNs = settings.timeNs + settings.timePerByteNs * textBytes;
    m_limits.startNs = threadTimeNs();
    lua_sethook(m_L, &budgetHook, LUA_MASKCOUNT, settings.checkInstructions > 0 ? settings.checkInstructions : 1);
  }

private:
  lua_State* m_L;
  LuaState::Shared* m_shared;
  lua_Hook m_hook;
  int m_mask;
  int m_count;
  long m_savedBudget;
  TextLimits* m_savedLimits;
  int m_stringMetaRef;
  TextLimits m_limits;

  TableTextScope(const TableTextScope&) = delete;
  TableTextScope& operator=(const TableTextScope&) = delete;
};

/** lua_load reader over one memory block. */
struct BufferReader {
  const char* data;
  size_t size;
  bool done;
  bool refuseBinary;
  bool binary;
};

const char* readBuffer(lua_State*, void* ud, size_t* size) {
  BufferReader* r = static_cast<BufferReader*>(ud);
  *size = 0;
  if (r->done || r->size == 0)
    return nullptr;
  r->done = true;
  if (r->refuseBinary && r->data[0] == LUA_SIGNATURE[0]) {
    r->binary = true;
    return nullptr;
  }
  *size = r->size;
  return r->data;
}

/**
 * lua_load reader over a stream: blocks of up to 2048 bytes, at most size
 * bytes in all (up to the end of the stream when size is negative). An
 * exception of the stream is kept and rethrown after lua_load.
 */
struct StreamReader {
  io::InputStream* in;
  int size;
  bool first;
  bool refuseBinary;
  bool binary;
  std::exception_ptr error;
  char block[READ_BLOCK_SIZE];
};

const char* readStream(lua_State*, void* ud, size_t* size) {
  StreamReader* r = static_cast<StreamReader*>(ud);
  *size = 0;
  if (r->error || r->binary || r->size == 0)
    return nullptr;
  int want = r->size > 0 && r->size < READ_BLOCK_SIZE ? r->size : READ_BLOCK_SIZE;
  int got = 0;
  try {
    got = r->in->read(r->block, want);
  } catch (...) {
    r->error = std::current_exception();
    return nullptr;
  }
  if (got <= 0)
    return nullptr;
  if (got > want)
    got = want;
  if (r->size > 0)
    r->size -= got;
  if (r->first) {
    r->first = false;
    if (r->refuseBinary && r->block[0] == LUA_SIGNATURE[0]) {
      r->binary = true;
      return nullptr;
    }
  }
  *size = static_cast<size_t>(got);
  return r->block;
}

} // namespace

// Construction

LuaState::LuaState() : m_L(nullptr), m_globals(), m_threadRef(-1), m_shared(nullptr) {
  m_L = luaL_newstate();
  if (!m_L)
    lang::throwError(LuaException(lang::Format("Failed to initialized Lua interpreter")));
  m_shared = new Shared;
  lua_atpanic(m_L, &LuaState::handleError);

  static const luaL_Reg libraries[] = {{"", luaopen_base},
                                       {LUA_LOADLIBNAME, luaopen_package},
                                       {LUA_TABLIBNAME, luaopen_table},
                                       {LUA_IOLIBNAME, luaopen_io},
                                       {LUA_OSLIBNAME, luaopen_os},
                                       {LUA_STRLIBNAME, luaopen_string},
                                       {LUA_MATHLIBNAME, luaopen_math}};
  int status = 0;
  for (const luaL_Reg& lib : libraries) {
    lua_pushcfunction(m_L, lib.func);
    lua_pushstring(m_L, lib.name);
    status = lua_pcall(m_L, 1, 0, 0);
    if (status != 0)
      break;
  }
  if (status != 0) {
    lua_close(m_L);
    m_L = nullptr;
    delete m_shared;
    m_shared = nullptr;
    lang::throwError(LuaException(lang::Format("Failed to initialized Lua interpreter")));
  }

  // The scripts' error goes through handleError (see there).
  lua_pushstring(m_L, "error");
  lua_pushcclosure(m_L, &LuaState::handleError, 0);
  lua_settable(m_L, LUA_GLOBALSINDEX);

  lua_pushlightuserdata(m_L, &s_sharedKey);
  lua_pushlightuserdata(m_L, m_shared);
  lua_rawset(m_L, LUA_REGISTRYINDEX);

  lua_pushlightuserdata(m_L, m_shared);
  lua_pushcclosure(m_L, &messageHandler, 1);
  m_shared->handlerRef = luaL_ref(m_L, LUA_REGISTRYINDEX);

  registerState();
  lua_pushvalue(m_L, LUA_GLOBALSINDEX);
  m_globals.m_state = this;
  m_globals.m_ref = luaL_ref(m_L, LUA_REGISTRYINDEX);
}

LuaState::LuaState(lua_State* parent) : m_L(nullptr), m_globals(), m_threadRef(-1), m_shared(nullptr) {
  m_shared = sharedOf(parent);
  m_L = lua_newthread(parent);
  m_threadRef = luaL_ref(parent, LUA_REGISTRYINDEX);
  registerState();
  lua_pushvalue(m_L, LUA_GLOBALSINDEX);
  m_globals.m_state = this;
  m_globals.m_ref = luaL_ref(m_L, LUA_REGISTRYINDEX);
}

LuaState::LuaState(lua_State* L, ThreadView) : m_L(L), m_globals(), m_threadRef(VIEW_THREAD_REF), m_shared(nullptr) {
  m_shared = sharedOf(L);
  lua_pushvalue(m_L, LUA_GLOBALSINDEX);
  m_globals.m_state = this;
  m_globals.m_ref = luaL_ref(m_L, LUA_REGISTRYINDEX);
}

LuaState::~LuaState() {
  if (m_threadRef != VIEW_THREAD_REF)
    s_stateGeneration.fetch_add(1, std::memory_order_release);
  if (m_globals.m_ref >= 0)
    luaL_unref(m_L, LUA_REGISTRYINDEX, m_globals.m_ref);
  m_globals.m_ref = -1;
  m_globals.m_state = nullptr;
  if (m_threadRef == -1) {
    lua_close(m_L);
    delete m_shared;
  } else if (m_threadRef != VIEW_THREAD_REF) {
    lua_pushlightuserdata(m_L, m_L);
    lua_pushnil(m_L);
    lua_rawset(m_L, LUA_REGISTRYINDEX);
    luaL_unref(m_L, LUA_REGISTRYINDEX, m_threadRef);
  }
}

void LuaState::registerState() {
  lua_pushlightuserdata(m_L, m_L);
  lua_pushlightuserdata(m_L, this);
  lua_rawset(m_L, LUA_REGISTRYINDEX);
}

LuaState* LuaState::newThread() { return new LuaState(m_L); }

void LuaState::setTableTextLimits(const TableTextLimits& limits) { m_shared->textLimitSettings = limits; }

const LuaState::TableTextLimits& LuaState::tableTextLimits() const { return m_shared->textLimitSettings; }

// Types and checked conversions

const char* LuaState::toString(Type type) {
  switch (type) {
  case TYPE_NIL:
    return "NIL";
  case TYPE_BOOLEAN:
    return "BOOLEAN";
  case TYPE_LIGHTUSERDATA:
    return "LIGHTUSERDATA";
  case TYPE_NUMBER:
    return "NUMBER";
  case TYPE_STRING:
    return "STRING";
  case TYPE_TABLE:
    return "TABLE";
  case TYPE_FUNCTION:
    return "FUNCTION";
  case TYPE_USERDATA:
    return "USERDATA";
  case TYPE_THREAD:
    return "THREAD";
  default:
    return "INVALID";
  }
}

void LuaState::throwTypeError(int index, Type type) const {
  char stack[TYPE_ERROR_TEXT_SIZE];
  stack[0] = 0;
  appendStackTrace(stack, sizeof(stack), m_L);
  Type found = static_cast<Type>(this->type(index));
  lang::throwError(LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}",
                                             toString(type), index, toString(found), stack)));
}

LuaTable LuaState::toTable(int index) {
  checkType(index, TYPE_TABLE);
  lua_pushvalue(m_L, index);
  return LuaTable(this, luaL_ref(m_L, LUA_REGISTRYINDEX));
}

LuaFunction LuaState::toFunction(int index) {
  checkType(index, TYPE_FUNCTION);
  return LuaFunction(this, index);
}

void LuaState::toValue(int index, LuaFunction& out) { out = toFunction(index); }

lua_CFunction LuaState::toCFunction(int index) const {
  if (!isCFunction(index))
    lang::throwError(LuaException(lang::Format("Excepted type C-function at stack position {0} but found {1}",
                                               index, toString(static_cast<Type>(type(index))))));
  return lua_tocfunction(m_L, index);
}

void LuaState::pushTable(lua_State* L, const LuaTable* table) {
  if (table && table->m_ref >= 0)
    lua_rawgeti(L, LUA_REGISTRYINDEX, table->m_ref);
  else
    lua_pushnil(L);
}

void LuaState::pushFunction(lua_State* L, const LuaFunction* function) {
  if (function && function->ref() >= 0)
    lua_rawgeti(L, LUA_REGISTRYINDEX, function->ref());
  else
    lua_pushnil(L);
}

// Tables on the stack

void LuaState::getTable(int index) {
  checkType(index, TYPE_TABLE);
  lua_gettable(m_L, index);
}

void LuaState::rawGet(int index) {
  checkType(index, TYPE_TABLE);
  lua_rawget(m_L, index);
}

void LuaState::setTable(int index) {
  checkType(index, TYPE_TABLE);
  lua_settable(m_L, index);
}

void LuaState::rawSet(int index) {
  checkType(index, TYPE_TABLE);
  lua_rawset(m_L, index);
}

void LuaState::rawGetI(int index, int n) {
  checkType(index, TYPE_TABLE);
  lua_rawgeti(m_L, index, n);
}

void LuaState::rawSetI(int index, int n) {
  checkType(index, TYPE_TABLE);
  lua_rawseti(m_L, index, n);
}

bool LuaState::next(int index) {
  checkType(index, TYPE_TABLE);
  return lua_next(m_L, index) != 0;
}

void LuaState::setFEnv(int index) {
  checkType(index, TYPE_FUNCTION);
  checkType(-1, TYPE_TABLE);
  lua_setfenv(m_L, index);
}

void LuaState::getFEnv(int index) {
  checkType(index, TYPE_FUNCTION);
  lua_getfenv(m_L, index);
}

// Running

void LuaState::call(int argumentCount, int resultCount) { protectedCall(argumentCount, resultCount); }

void LuaState::protectedCall(int argumentCount, int resultCount) {
  lua_State* L = m_L;
  Shared* shared = m_shared;
  // Whatever is still pending here was caught by a script's pcall.
  if (shared->pending)
    clearPending(L, shared);
  int base = lua_gettop(L) - argumentCount;
  lua_rawgeti(L, LUA_REGISTRYINDEX, shared->handlerRef);
  lua_insert(L, base);
  int status = lua_pcall(L, argumentCount, resultCount, base);
  lua_remove(L, base);
  if (status != 0)
    throwFailure(status, false);
}

void LuaState::throwFailure(int status, bool compiling) {
  lua_State* L = m_L;
  Shared* shared = m_shared;
  if (shared->textLimits && shared->textLimits->exceeded) {
    // Table text past its memory limit; whatever error that caused is replaced.
    char limit[32];
    snprintf(limit, sizeof(limit), "%lld", shared->textLimits->limit);
    lang::String name = lang::printable(shared->textLimits->name);
    lua_pop(L, 1);
    lang::throwError(LuaException(
        lang::Format("Table text {0} needs more memory than the {1} bytes allowed while reading it", name, limit)));
  }
  if (shared->matched) {
    shared->matched = false;
    std::exception_ptr pending;
    if (takePendingIfSame(L, shared, -1, pending)) {
      lua_pop(L, 1);
      std::rethrow_exception(pending);
    }
  }
  char text[ERROR_TEXT_SIZE];
  valueText(L, -1, text, sizeof(text));
  lua_pop(L, 1);
  if (compiling)
    lang::throwError(LuaException(lang::Format("Error while compiling Lua: {0}", text)));
  if (status != LUA_ERRRUN)
    appendText(text, sizeof(text), " (call stack not available)");
  lang::throwError(LuaException(lang::Format("{0}", text)));
}

int LuaState::resume(int argumentCount) {
  int status = lua_resume(m_L, argumentCount);
  if (status == 0)
    return 0;
  if (status == LUA_YIELD)
    return 1;
  std::exception_ptr pending;
  if (takePendingIfSame(m_L, m_shared, -1, pending)) {
    lua_pop(m_L, 1);
    std::rethrow_exception(pending);
  }
  char text[ERROR_TEXT_SIZE];
  valueText(m_L, -1, text, sizeof(text));
  appendStackTrace(text, sizeof(text), m_L);
  lua_pop(m_L, 1);
  lang::throwError(LuaException(lang::Format("{0}", text)));
}

void LuaState::compile(const char* buffer, int size, const lang::String& name, LuaTable* environment) {
  BufferReader reader = {buffer, size > 0 ? static_cast<size_t>(size) : 0, false, false, false};
  compileChunk(&readBuffer, &reader, size, name, environment, false);
}

void LuaState::compile(io::InputStream* stream, int size, const lang::String& name, LuaTable* environment) {
  StreamReader reader;
  reader.in = stream;
  reader.size = size;
  reader.first = true;
  reader.refuseBinary = false;
  reader.binary = false;
  compileChunk(&readStream, &reader, size, name, environment, false);
}

void LuaState::compileTableText(io::InputStream* stream, int size, const lang::String& name, LuaTable* table) {
  StreamReader reader;
  reader.in = stream;
  reader.size = size;
  reader.first = true;
  reader.refuseBinary = true;
  reader.binary = false;
  compileChunk(&readStream, &reader, size, name, table, true);
}

void LuaState::compileChunk(lua_Reader reader, void* data, int size, const lang::String& name,
                            LuaTable* environment, bool tableText) {
  LuaStackRestore restore(m_L);
  // Table text is data: it is compiled and run with strings that have no
  // methods, with capped memory and with an instruction budget.
  std::unique_ptr<TableTextScope> textScope;
  if (tableText)
    textScope.reset(new TableTextScope(m_L, m_shared, size, name.c_str()));
  int status = lua_load(m_L, reader, data, name.c_str());
  if (reader == &readStream) {
    StreamReader* r = static_cast<StreamReader*>(data);
    if (r->error)
      std::rethrow_exception(r->error);
    if (r->binary)
      lang::throwError(
          LuaException(lang::Format("Error while compiling Lua: {0}: precompiled chunks are not accepted",
                                    lang::printable(name))));
  } else if (static_cast<BufferReader*>(data)->binary) {
    lang::throwError(
        LuaException(lang::Format("Error while compiling Lua: {0}: precompiled chunks are not accepted",
                                  lang::printable(name))));
  }
  if (status != 0) {
    checkType(-1, TYPE_STRING);
    throwFailure(status, true);
  }
  if (environment) {
    pushTable(m_L, environment);
    setFEnv(-2);
  }
  if (!tableText) {
    protectedCall(0, 0);
    return;
  }
  // Table text: the table is also the chunk's argument, so entries that are
  // not statements on their own can be written as (...)[key] = value.
  pushTable(m_L, environment);
  textScope->startBudget(size);
  protectedCall(1, 0);
}

// Errors

int LuaState::handleError(lua_State* L) {
  lua_Debug ar;
  if (lua_getstack(L, 0, &ar)) {
    // The scripts' `error`: raise the first argument as the error value and
    // keep the exception that native code will receive for it.
    if (lua_gettop(L) == 0)
      lua_pushnil(L);
    lua_settop(L, 1);
    char text[ERROR_TEXT_SIZE];
    valueText(L, 1, text, sizeof(text));
    appendStackTrace(text, sizeof(text), L);
    Shared* shared = sharedOf(L);
    if (shared)
      setPending(L, shared, std::make_exception_ptr(LuaException(lang::Format("{0}", text))));
    return lua_error(L);
  }
  // Panic: an error outside every protected call. Lua has reset the thread.
  std::exception_ptr pending;
  if (takePendingIfSame(L, sharedOf(L), -1, pending))
    std::rethrow_exception(pending);
  char text[ERROR_TEXT_SIZE];
  valueText(L, -1, text, sizeof(text));
  appendStackTrace(text, sizeof(text), L);
  lang::throwError(LuaException(lang::Format("{0}", text)));
}

void LuaState::appendStackTrace(char* buffer, int size, lua_State* L) {
  int lines = 0;
  for (int level = 1; level <= STACK_LEVELS; ++level) {
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Snl", &ar))
      break;
    if (lines == 0)
      appendText(buffer, size, "\nCall stack:\n");
    char line[STACK_LINE_SIZE];
    // The chunk's name as it was given; a long one keeps its start, so that the line number always fits.
    snprintf(line, sizeof(line), "%.*s(%i)\n", STACK_LINE_SIZE - 16, ar.source ? ar.source : "?", ar.currentline);
    appendText(buffer, size, line);
    ++lines;
  }
  appendText(buffer, size, lines > 0 ? "(end)\n" : " (call stack not available)");
}

void LuaState::incorrectType(int index) {
  char stack[TYPE_ERROR_TEXT_SIZE];
  stack[0] = 0;
  appendStackTrace(stack, sizeof(stack), m_L);
  lang::throwError(LuaException(lang::Format("Incorrect table type at stack position {0} {1}", index, stack)));
}

// Binding support

void* LuaState::getThisPtr(lua_State* L, int index) {
  int t = lua_type(L, index);
  if (t != LUA_TTABLE) {
    char stack[TYPE_ERROR_TEXT_SIZE];
    stack[0] = 0;
    appendStackTrace(stack, sizeof(stack), L);
    lang::throwError(
        LuaException(lang::Format("Failed to get this pointer because value at stack index {0} is {1} {2}", index,
                                  toString(static_cast<Type>(t)), stack)));
  }
  lua_rawgeti(L, index, 0);
  if (lua_type(L, -1) != LUA_TLIGHTUSERDATA) {
    lua_pop(L, 1);
    char stack[TYPE_ERROR_TEXT_SIZE];
    stack[0] = 0;
    appendStackTrace(stack, sizeof(stack), L);
    lang::throwError(LuaException(lang::Format(
        "Failed to get this pointer because table at stack index {0} has no user data zero element {1}", index,
        stack)));
  }
  void* p = lua_touserdata(L, -1);
  lua_pop(L, 1);
  return p;
}

void LuaState::getDispatchData(lua_State* L, LuaState** state, LuaFunctor* functor) {
  unsigned generation = s_stateGeneration.load(std::memory_order_acquire);
  DispatchCache& cache = s_dispatchCache;
  if (cache.L == L && cache.generation == generation) {
    *state = cache.state;
  } else {
    lua_pushlightuserdata(L, L);
    lua_rawget(L, LUA_REGISTRYINDEX);
    *state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (*state)
      cache = {L, *state, generation};
  }
  functor->object = lua_touserdata(L, lua_upvalueindex(1));
  functor->method[0] = lua_touserdata(L, lua_upvalueindex(2));
  functor->method[1] = lua_touserdata(L, lua_upvalueindex(3));
}

void LuaState::DispatchScope::makeView(lua_State* L) {
  m_view = new LuaState(L, ThreadView());
  m_state = m_view;
}

void LuaState::DispatchScope::destroyView() {
  delete m_view;
  m_view = nullptr;
}

void LuaState::DispatchScope::storeException() {
  lang::String text;
  try {
    throw;
  } catch (const lang::Throwable& e) {
    try {
      text = e.getMessage().format();
    } catch (...) {
      text = e.getMessage().pattern();
    }
  } catch (const std::exception& e) {
    text = e.what();
  }
  // Lua's own errors and foreign exceptions have left by now, unchanged.
  lua_State* L = m_state->m_L;
  lua_pushlstring(L, text.c_str(), text.length());
  setPending(L, m_state->m_shared, std::current_exception());
}

} // namespace lua
