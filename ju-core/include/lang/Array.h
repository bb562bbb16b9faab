#ifndef LANG_ARRAY_H
#define LANG_ARRAY_H

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace lang {

[[noreturn]] void throw_OutOfMemoryException();

/**
 * Growable array of T.
 *
 * Storage is an array of m_cap default-constructed elements; positions from
 * m_size to m_cap - 1 always hold T(). The capacity doubles, is never below
 * 32 bytes' worth of elements and never shrinks. Elements are moved only by
 * assignment. A failed allocation throws lang::OutOfMemoryException and leaves
 * the array as it was; so does growth beyond the largest int count of
 * elements (the count never overflows).
 *
 * T must be default-constructible and assignable. Valid positions are 0 to
 * size() - 1 (0 to size() for insertion).
 */
template <class T>
class Array {
public:
  /** Element storage (null while the capacity is 0). */
  T* m_a;
  /** Number of elements in use. */
  int m_size;
  /** Number of allocated elements. */
  int m_cap;

  Array() : m_a(nullptr), m_size(0), m_cap(0) {}

  /** An array of size default-constructed elements. */
  explicit Array(int size) : m_a(nullptr), m_size(0), m_cap(0) { resize(size, T()); }

  Array(const Array<T>& other) : m_a(nullptr), m_size(0), m_cap(0) { *this = other; }

  Array(Array<T>&& other) noexcept : m_a(other.m_a), m_size(other.m_size), m_cap(other.m_cap) {
    other.m_a = nullptr;
    other.m_size = 0;
    other.m_cap = 0;
  }

  ~Array() { deleteArray(m_a); }

  /** resize(other.size()), then every element assigned from other in order. */
  Array<T>& operator=(const Array<T>& other) {
    if (this != &other) {
      resize(other.m_size, T());
      if constexpr (std::is_trivially_copyable<T>::value) {
        if (other.m_size > 0)
          std::memcpy(static_cast<void*>(m_a), static_cast<const void*>(other.m_a), sizeof(T) * other.m_size);
      } else {
        copy(m_a, other.m_a, other.m_size);
      }
    }
    return *this;
  }

  Array<T>& operator=(Array<T>&& other) noexcept {
    if (this != &other) {
      std::swap(m_a, other.m_a);
      std::swap(m_size, other.m_size);
      std::swap(m_cap, other.m_cap);
    }
    return *this;
  }

  /** Appends a copy of item (item may be an element of this array). */
  void add(const T& item) {
    if (m_size >= m_cap) {
      T copyOfItem(item);
      setNewCapacity(grownSize(m_size, 1));
      m_a[m_size++] = std::move(copyOfItem);
    } else {
      m_a[m_size++] = item;
    }
  }

  /**
   * Inserts a copy of item before position index (0 <= index <= size()).
   * item may be an element of this array: it is copied before the array grows.
   */
  void add(int index, const T& item) {
    assert(index >= 0 && index <= m_size);
    T copyOfItem(item);
    resize(grownSize(m_size, 1), T());
    rcopy(m_a + index + 1, m_a + index, m_size - 1 - index);
    m_a[index] = std::move(copyOfItem);
  }

  /**
   * Replaces the elements begin to end - 1 by count elements copied from data
   * (meant for the character array). The elements behind end keep their order.
   */
  void add(int begin, int end, const char* data, int count) {
    assert(begin >= 0 && begin <= end && end <= m_size && count >= 0);
    // Data inside our own storage is copied first: growing would free it and
    // moving the tail could overwrite it.
    const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(m_a);
    const std::uintptr_t src = reinterpret_cast<std::uintptr_t>(data);
    if (count > 0 && m_a && src + count > own && src < own + sizeof(T) * m_cap) {
      Array<char> tmp;
      tmp.resize(count, 0);
      std::memcpy(tmp.m_a, data, count);
      add(begin, end, tmp.m_a, count);
      return;
    }
    const int oldSize = m_size;
    const int diff = count - (end - begin);
    if (diff > 0) {
      resize(grownSize(oldSize, diff), T());
      rcopy(m_a + end + diff, m_a + end, oldSize - end);
    } else if (diff < 0) {
      copy(m_a + end + diff, m_a + end, oldSize - end);
      resize(oldSize + diff, T());
    }
    for (int i = 0; i < count; ++i)
      m_a[begin + i] = data[i];
  }

  /**
   * Sets the number of elements. New positions receive copies of fill (which
   * may be an element of this array), removed positions are reset to T().
   * The capacity never shrinks.
   */
  void resize(int size, const T& fill = T()) {
    assert(size >= 0);
    if (m_cap < size) {
      T copyOfFill(fill);
      setNewCapacity(size);
      for (T *p = m_a + m_size, *e = m_a + size; p < e; ++p)
        *p = copyOfFill;
    } else {
      for (int i = m_size; i < size; ++i)
        m_a[i] = fill;
      // Only an array within its capacity can shrink.
      for (int i = size; i < m_size; ++i)
        m_a[i] = T();
    }
    m_size = size;
  }

  /** Removes the element at index; the vacated last position is reset to T(). */
  void remove(int index) {
    assert(index >= 0 && index < m_size);
    copy(m_a + index, m_a + index + 1, m_size - index - 1);
    m_a[--m_size] = T();
  }

  /** Removes every element; the storage stays allocated. */
  void clear() { resize(0, T()); }

  /** The first position whose element equals item, or -1. */
  int indexOf(const T& item) const {
    for (int i = 0; i < m_size; ++i)
      if (m_a[i] == item)
        return i;
    return -1;
  }

  int size() const { return m_size; }
  int capacity() const { return m_cap; }
  bool empty() const { return m_size == 0; }

  T& operator[](int index) {
    assert(index >= 0 && index < m_size);
    return m_a[index];
  }
  const T& operator[](int index) const {
    assert(index >= 0 && index < m_size);
    return m_a[index];
  }

  T* data() { return m_a; }
  const T* data() const { return m_a; }
  T* begin() { return m_a; }
  T* end() { return m_a + m_size; }
  const T* begin() const { return m_a; }
  const T* end() const { return m_a + m_size; }

  /** The last element (size() > 0). */
  T& last() { return (*this)[m_size - 1]; }
  const T& last() const { return (*this)[m_size - 1]; }

  /** Element-wise assignment of n elements, first to last. */
  static void copy(T* dst, const T* src, int n) {
    for (int i = 0; i < n; ++i)
      dst[i] = src[i];
  }

  /** Element-wise assignment of n elements, last to first. */
  static void rcopy(T* dst, const T* src, int n) {
    for (int i = n - 1; i >= 0; --i)
      dst[i] = src[i];
  }

  /**
   * Raises the capacity to at least minimum: twice the old capacity, at
   * least 32 bytes' worth of elements, at least minimum.
   */
  void setNewCapacity(int minimum) {
    long long c = 2LL * m_cap;
    const long long minCount = (32 + static_cast<long long>(sizeof(T)) - 1) / static_cast<long long>(sizeof(T));
    if (c * static_cast<long long>(sizeof(T)) < 32)
      c = minCount;
    if (c < minimum)
      c = minimum;
    if (c > 0x7fffffff)
      c = 0x7fffffff;
    T* a = newArray(static_cast<int>(c));
    const int n = m_size < c ? m_size : static_cast<int>(c);
    try {
      for (int i = 0; i < n; ++i) {
        a[i] = std::move(m_a[i]);
        m_a[i] = T();
      }
    } catch (...) {
      deleteArray(a);
      throw;
    }
    deleteArray(m_a);
    m_a = a;
    m_cap = static_cast<int>(c);
  }

  /**
   * size + more as an element count; throws lang::OutOfMemoryException when
   * that exceeds the largest int.
   */
  static int grownSize(int size, long long more) {
    const long long n = static_cast<long long>(size) + more;
    if (n > INT_MAX)
      throw_OutOfMemoryException();
    return static_cast<int>(n);
  }

  /** n default-constructed elements; throws lang::OutOfMemoryException on failure. */
  static T* newArray(int n) {
    T* p = nullptr;
    try {
      p = new (std::nothrow) T[static_cast<size_t>(n)]();
    } catch (const std::bad_alloc&) {
      p = nullptr;
    }
    if (!p)
      throw_OutOfMemoryException();
    return p;
  }

  /** Frees storage of newArray (null is allowed). */
  static void deleteArray(T* p) { delete[] p; }

  /** n uninitialised bytes from the system allocator (free with std::free). */
  static char* newArrayRaw(int n) {
    char* p = static_cast<char*>(std::malloc(n > 0 ? static_cast<size_t>(n) : 1));
    if (!p)
      throw_OutOfMemoryException();
    return p;
  }
};

} // namespace lang

#endif
