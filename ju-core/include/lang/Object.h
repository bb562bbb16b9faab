#ifndef LANG_OBJECT_H
#define LANG_OBJECT_H

namespace lang {

/**
 * Base class of every shared engine object: a virtual destructor and an
 * intrusive, non-atomic reference count that starts at 0.
 *
 * References are added by lang::Ptr (or by hand with addReference()) and
 * dropped with release(); the release that brings the count back to 0
 * deletes the object. An object that no reference ever held may live on the
 * stack, as a member or in an array.
 *
 * Reference counts are plain integers: an object shared between threads must
 * be guarded by its users' lock.
 */
class Object {
public:
  Object() : m_refs(0) {}

  /** A copy is a new, unowned object: the count is never copied. */
  Object(const Object&) : m_refs(0) {}

  /** Assignment leaves both counts as they are. */
  Object& operator=(const Object&) { return *this; }

  virtual ~Object();

  /** Adds one reference. */
  void addReference() { ++m_refs; }

  /**
   * Drops one reference; when the count becomes 0 the object deletes itself.
   * A count that goes from 0 to -1 deletes nothing.
   */
  void release() {
    if (--m_refs == 0)
      delete this;
  }

  /** The current reference count. */
  int references() const { return m_refs; }

private:
  int m_refs;
};

} // namespace lang

#endif
