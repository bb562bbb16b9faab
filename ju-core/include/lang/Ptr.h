#ifndef LANG_PTR_H
#define LANG_PTR_H

#include "lang/Object.h"

namespace lang {

/**
 * Owning smart pointer over lang::Object (or a class derived from it).
 *
 * Construction from a non-null object adds a reference, destruction releases
 * it. Assignment first adds the new reference, then releases the old one, so
 * self-assignment and assigning an object that only the old target kept
 * alive are safe.
 *
 * Not thread-safe (the reference counts are plain integers).
 */
template <class T>
class Ptr {
public:
  Ptr() : m_o(nullptr) {}

  Ptr(T* o) : m_o(o) {
    if (m_o)
      m_o->addReference();
  }

  Ptr(const Ptr<T>& other) : m_o(other.m_o) {
    if (m_o)
      m_o->addReference();
  }

  template <class U>
  Ptr(const Ptr<U>& other) : m_o(other.ptr()) {
    if (m_o)
      m_o->addReference();
  }

  ~Ptr() {
    if (m_o)
      m_o->release();
  }

  Ptr<T>& operator=(const Ptr<T>& other) { return assign(other.m_o); }

  template <class U>
  Ptr<T>& operator=(const Ptr<U>& other) {
    return assign(other.ptr());
  }

  Ptr<T>& operator=(T* o) { return assign(o); }

  T* operator->() const { return m_o; }
  T& operator*() const { return *m_o; }

  /** The raw pointer (null when no object is held). */
  T* ptr() const { return m_o; }

  /** Conversion to the raw pointer; also allows `if (p)` and `p == nullptr`. */
  operator T*() const { return m_o; }

private:
  T* m_o;

  Ptr<T>& assign(T* o) {
    if (o)
      o->addReference();
    T* old = m_o;
    m_o = o;
    if (old)
      old->release();
    return *this;
  }
};

} // namespace lang

#endif
