#ifndef LANG_HASHTABLEPAIR_H
#define LANG_HASHTABLEPAIR_H

namespace lang {

/** One entry of a lang::Hashtable: key, value, chain link and used flag. */
template <class K, class V>
class HashtablePair {
public:
  K key;
  V value;
  /** The next pair of the same bucket's chain, or null. */
  HashtablePair<K, V>* next;
  /** True when the pair holds a live entry. */
  bool used;

  HashtablePair() : key(), value(), next(nullptr), used(false) {}

  /** Restores the default pair {K(), V(), null, false}. */
  void defaults() {
    key = K();
    value = V();
    next = nullptr;
    used = false;
  }
};

} // namespace lang

#endif
