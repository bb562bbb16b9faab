#ifndef LANG_HASHTABLEITERATOR_H
#define LANG_HASHTABLEITERATOR_H

#include "lang/HashtablePair.h"

namespace lang {

/**
 * A position in a lang::Hashtable. Iteration runs through the buckets in
 * increasing index; within a bucket the head pair first, then the chain
 * pairs from the most recently allocated to the oldest.
 *
 * Usage:
 *   for (auto it = table.begin(); it; ++it) use(it.key(), it.value());
 * or with a range-for over the pairs: for (auto& pair : table) ...
 */
template <class K, class V>
class HashtableIterator {
public:
  typedef HashtablePair<K, V> Pair;

  /** The end iterator (all fields zero). */
  HashtableIterator() : m_data(nullptr), m_last(0), m_index(0), m_pair(nullptr) {}

  HashtableIterator(Pair* data, int last, int index, Pair* pair)
      : m_data(data), m_last(last), m_index(index), m_pair(pair) {}

  /** Moves to the next used pair (the current pair becomes null at the end). */
  HashtableIterator<K, V>& operator++() {
    if (m_pair) {
      for (m_pair = m_pair->next; m_pair; m_pair = m_pair->next)
        if (m_pair->used)
          return *this;
    }
    while (m_data && m_index < m_last) {
      ++m_index;
      for (Pair* p = &m_data[m_index]; p; p = p->next) {
        if (p->used) {
          m_pair = p;
          return *this;
        }
      }
    }
    m_pair = nullptr;
    return *this;
  }

  /** True while the iterator stands on a pair. */
  explicit operator bool() const { return m_pair != nullptr; }
  bool hasMore() const { return m_pair != nullptr; }

  const K& key() const { return m_pair->key; }
  V& value() const { return m_pair->value; }
  Pair& operator*() const { return *m_pair; }
  Pair* operator->() const { return m_pair; }
  Pair* pair() const { return m_pair; }

  bool operator==(const HashtableIterator<K, V>& o) const { return m_pair == o.m_pair; }
  bool operator!=(const HashtableIterator<K, V>& o) const { return m_pair != o.m_pair; }

private:
  Pair* m_data;
  int m_last;
  int m_index;
  Pair* m_pair;
};

} // namespace lang

#endif
