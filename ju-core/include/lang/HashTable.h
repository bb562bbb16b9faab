#ifndef LANG_HASHTABLE_H
#define LANG_HASHTABLE_H

#include "lang/Hash.h"
#include "lang/HashtableIterator.h"
#include "lang/HashtablePair.h"
#include "lang/Object.h"
#include <new>
#include <utility>

namespace lang {

[[noreturn]] void throw_OutOfMemoryException();

/**
 * The next bucket count after n: the first of the primes 37, 67, 131, 257,
 * 521, 1031, 2053, 4099, 8209, 16411, 32771, 65543, 129403 that is greater
 * than n; (n + 129403) | 1 when n >= 129403.
 */
int Hashtable_getLargerInt(int n);

/**
 * Chained hash table from K to V with hash functor H.
 *
 * The head pair of each bucket lives in the bucket array; further pairs of a
 * bucket are linked behind the head, newest first. The table grows through
 * the prime sequence of Hashtable_getLargerInt when m_entries + 1 reaches
 * m_entryLimit (m_cap * load factor), checked before every operator[] and
 * put, and never shrinks. A missing key reads as the default value.
 *
 * Iteration order (which callers rely on): buckets in increasing index;
 * within a bucket the head pair first, then the chain pairs from the most
 * recently allocated to the oldest.
 *
 * Not thread-safe. The fields are public for inspection; treat them as
 * read-only.
 */
template <class K, class V, class H = Hash<K>>
class Hashtable : public Object {
public:
  typedef HashtablePair<K, V> Pair;
  typedef HashtableIterator<K, V> Iterator;

  /** Number of buckets (0 until the first insertion). */
  int m_cap;
  /** Bucket heads (null while m_cap is 0). */
  Pair* m_data;
  float m_loadFactor;
  /** Number of used pairs. */
  int m_entries;
  /** Growth threshold: truncation of m_cap * m_loadFactor in single precision. */
  int m_entryLimit;
  /** Value handed out for absent keys and copied into newly claimed pairs. */
  V m_defaultValue;
  /** Chain pairs allocated since the last growth (statistic). */
  mutable int m_collisions;
  H m_hashFunc;

  Hashtable()
      : m_cap(0), m_data(nullptr), m_loadFactor(0.75f), m_entries(0), m_entryLimit(0), m_defaultValue(),
        m_collisions(0), m_hashFunc() {}

  explicit Hashtable(int initialCapacity, float loadFactor = 0.75f, const V& defaultValue = V(),
                     const H& hashFunc = H())
      : m_cap(0), m_data(nullptr), m_loadFactor(loadFactor), m_entries(0), m_entryLimit(0),
        m_defaultValue(defaultValue), m_collisions(0), m_hashFunc(hashFunc) {
    if (initialCapacity > 0) {
      int cap = Hashtable_getLargerInt(initialCapacity);
      m_data = allocBuckets(cap);
      m_cap = cap;
    }
    m_entryLimit = static_cast<int>(static_cast<float>(m_cap) * loadFactor);
  }

  /** A copy with the same buckets and chains (so the same iteration order). */
  Hashtable(const Hashtable& other)
      : Object(), m_cap(0), m_data(nullptr), m_loadFactor(other.m_loadFactor), m_entries(0), m_entryLimit(0),
        m_defaultValue(other.m_defaultValue), m_collisions(0), m_hashFunc(other.m_hashFunc) {
    copyFrom(other);
  }

  Hashtable& operator=(const Hashtable& other) {
    if (this != &other) {
      Hashtable tmp(other);
      swap(tmp);
    }
    return *this;
  }

  ~Hashtable() { freeBuckets(m_data, m_cap); }

  /** The value of key, inserted with the default value when absent. */
  V& operator[](const K& key) {
    if (m_entries + 1 >= m_entryLimit) {
      // key may live in this table's pairs, which growing frees: copy it first.
      const K keyCopy(key);
      grow();
      return claim(keyCopy)->value;
    }
    return claim(key)->value;
  }

  /** Behaves as the non-const form (it inserts an absent key). */
  V& operator[](const K& key) const { return const_cast<Hashtable*>(this)->operator[](key); }

  /** Sets the value of key. */
  void put(const K& key, const V& value) {
    if (m_entries + 1 >= m_entryLimit) {
      // key and value may live in this table's pairs, which growing frees: copy them first.
      const K keyCopy(key);
      const V valueCopy(value);
      grow();
      claim(keyCopy)->value = valueCopy;
      return;
    }
    Pair* p = getPair(m_data, m_cap, key);
    p->value = value;
    if (!p->used) {
      p->used = true;
      ++m_entries;
    }
  }

  /**
   * The value of key, or the default value when absent. Never changes the
   * entries, but may leave a free pair holding key in the key's bucket.
   */
  V& get(const K& key) {
    if (m_cap > 0) {
      Pair* p = getPair(m_data, m_cap, key);
      if (p->used)
        return p->value;
    }
    return m_defaultValue;
  }

  const V& get(const K& key) const { return const_cast<Hashtable*>(this)->get(key); }

  /** Whether key is present; never modifies the table. */
  bool containsKey(const K& key) const { return findPair(key) != nullptr; }

  /** Removes key when present; a head pair stays in place, free. */
  void remove(const K& key) {
    if (m_cap <= 0)
      return;
    Pair* head = &m_data[bucketOf(key, m_cap)];
    Pair* prev = nullptr;
    for (Pair* p = head; p; prev = p, p = p->next) {
      if (p->used && p->key == key) {
        p->used = false;
        p->key = K();
        p->value = V();
        --m_entries;
        if (p != head) {
          prev->next = p->next;
          delete p;
        }
        return;
      }
    }
  }

  /** Marks every pair free (keys and values reset); keeps all pairs and buckets. */
  void clear() {
    for (int i = 0; i < m_cap; ++i) {
      for (Pair* p = &m_data[i]; p; p = p->next) {
        if (p->used) {
          p->used = false;
          p->key = K();
          p->value = V();
          --m_entries;
        }
      }
    }
  }

  /** put() of every entry of other, in other's iteration order (merging a table into itself changes nothing). */
  void merge(const Hashtable& other) {
    if (&other == this)
      return;
    for (Iterator it = other.begin(); it; ++it)
      put(it.key(), it.value());
  }

  /** An iterator on key's pair, or the end iterator when key is absent. */
  Iterator getIterator(const K& key) const {
    if (m_cap > 0) {
      const int b = bucketOf(key, m_cap);
      for (Pair* p = &m_data[b]; p; p = p->next)
        if (p->used && p->key == key)
          return Iterator(m_data, m_cap - 1, b, p);
    }
    return Iterator();
  }

  /** The first used pair in iteration order. */
  Iterator begin() const {
    Iterator it(m_data, m_cap - 1, -1, nullptr);
    ++it;
    return it;
  }

  Iterator end() const { return Iterator(); }

  /** Frees every pair and the bucket array; the table returns to the default-constructed state. */
  void destroy() {
    freeBuckets(m_data, m_cap);
    m_cap = 0;
    m_data = nullptr;
    m_loadFactor = 0.75f;
    m_entries = 0;
    m_entryLimit = 0;
    m_defaultValue = V();
    m_collisions = 0;
  }

  /** Number of entries. */
  int size() const { return m_entries; }
  bool empty() const { return m_entries == 0; }
  int capacity() const { return m_cap; }
  int entryLimit() const { return m_entryLimit; }
  int collisions() const { return m_collisions; }
  float loadFactor() const { return m_loadFactor; }
  const V& defaultValue() const { return m_defaultValue; }

  void swap(Hashtable& o) {
    std::swap(m_cap, o.m_cap);
    std::swap(m_data, o.m_data);
    std::swap(m_loadFactor, o.m_loadFactor);
    std::swap(m_entries, o.m_entries);
    std::swap(m_entryLimit, o.m_entryLimit);
    std::swap(m_defaultValue, o.m_defaultValue);
    std::swap(m_collisions, o.m_collisions);
    std::swap(m_hashFunc, o.m_hashFunc);
  }

private:
  /** getPair in the current buckets, marking the pair used. */
  Pair* claim(const K& key) {
    Pair* p = getPair(m_data, m_cap, key);
    if (!p->used) {
      p->used = true;
      ++m_entries;
    }
    return p;
  }

  int bucketOf(const K& key, int cap) const {
    return static_cast<int>((static_cast<unsigned int>(m_hashFunc(key)) & 0x7fffffffu) %
                            static_cast<unsigned int>(cap));
  }

  const Pair* findPair(const K& key) const {
    if (m_entries <= 0 || m_cap <= 0)
      return nullptr;
    for (const Pair* p = &m_data[bucketOf(key, m_cap)]; p; p = p->next)
      if (p->used && p->key == key)
        return p;
    return nullptr;
  }

  /**
   * Claims the pair for key in table: a used pair with an equal key as it is,
   * else the last free pair of the bucket's chain, else a new pair linked
   * behind the head. A claimed pair gets key and a copy of the default value
   * and stays unused (the caller marks it).
   */
  Pair* getPair(Pair* table, int cap, const K& key) const {
    Pair* head = &table[bucketOf(key, cap)];
    Pair* candidate = nullptr;
    for (Pair* p = head; p; p = p->next) {
      if (p->used) {
        if (p->key == key)
          return p;
      } else {
        candidate = p;
      }
    }
    if (!candidate) {
      candidate = newPair();
      ++m_collisions;
      candidate->next = head->next;
      head->next = candidate;
    }
    candidate->key = key;
    candidate->value = m_defaultValue;
    return candidate;
  }

  void grow() {
    const int newCap = Hashtable_getLargerInt(m_cap);
    Pair* data = allocBuckets(newCap);
    const int oldCollisions = m_collisions;
    m_collisions = 0;
    try {
      for (int i = 0; i < m_cap; ++i) {
        for (Pair* p = &m_data[i]; p; p = p->next) {
          if (p->used) {
            Pair* q = getPair(data, newCap, p->key);
            q->value = std::move(p->value);
            q->used = true;
          }
        }
      }
    } catch (...) {
      freeBuckets(data, newCap);
      m_collisions = oldCollisions;
      throw;
    }
    freeBuckets(m_data, m_cap);
    m_data = data;
    m_cap = newCap;
    m_entryLimit = static_cast<int>(static_cast<float>(newCap) * m_loadFactor);
  }

  void copyFrom(const Hashtable& other) {
    if (other.m_cap <= 0) {
      m_entryLimit = other.m_entryLimit;
      return;
    }
    Pair* data = allocBuckets(other.m_cap);
    try {
      for (int i = 0; i < other.m_cap; ++i) {
        const Pair* src = &other.m_data[i];
        Pair* dst = &data[i];
        dst->key = src->key;
        dst->value = src->value;
        dst->used = src->used;
        for (src = src->next; src; src = src->next) {
          Pair* q = newPair();
          dst->next = q;
          dst = q;
          q->key = src->key;
          q->value = src->value;
          q->used = src->used;
        }
      }
    } catch (...) {
      freeBuckets(data, other.m_cap);
      throw;
    }
    m_data = data;
    m_cap = other.m_cap;
    m_entries = other.m_entries;
    m_entryLimit = other.m_entryLimit;
    m_collisions = other.m_collisions;
  }

  static Pair* newPair() {
    Pair* p = nullptr;
    try {
      p = new (std::nothrow) Pair();
    } catch (const std::bad_alloc&) {
      p = nullptr;
    }
    if (!p)
      throw_OutOfMemoryException();
    return p;
  }

  static Pair* allocBuckets(int n) {
    Pair* p = nullptr;
    try {
      p = new (std::nothrow) Pair[static_cast<size_t>(n)];
    } catch (const std::bad_alloc&) {
      p = nullptr;
    }
    if (!p)
      throw_OutOfMemoryException();
    return p;
  }

  static void freeBuckets(Pair* data, int n) {
    if (!data)
      return;
    for (int i = 0; i < n; ++i) {
      Pair* p = data[i].next;
      while (p) {
        Pair* next = p->next;
        delete p;
        p = next;
      }
    }
    delete[] data;
  }
};

} // namespace lang

#endif
