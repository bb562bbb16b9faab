#ifndef LUA_LUATABLEVISITOR_H
#define LUA_LUATABLEVISITOR_H

namespace lua {

/**
 * Receives the entries of a table walked by lua::LuaTable::traverse.
 * String keys go to the name callbacks, numeric keys (truncated to int) to
 * the index callbacks; nested tables are bracketed by openTable (null key
 * under a numeric key) and closeTable.
 */
class LuaTableVisitor {
public:
  virtual ~LuaTableVisitor() {}

  virtual void visit(const char* key, const char* value) = 0;
  virtual void visit(const char* key, double value) = 0;
  virtual void visit(const char* key, bool value) = 0;
  virtual void visit(const char* key) = 0;
  virtual void visit(int index, const char* value) = 0;
  virtual void visit(int index, double value) = 0;
  virtual void visit(int index, bool value) = 0;
  virtual void visit(int index) = 0;
  virtual void openTable(const char* key) = 0;
  virtual void closeTable() = 0;
  virtual void start() = 0;
  virtual void end() = 0;
};

} // namespace lua

#endif
