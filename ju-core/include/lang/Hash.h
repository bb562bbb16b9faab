#ifndef LANG_HASH_H
#define LANG_HASH_H

#include "lang/String.h"
#include <cstdint>

namespace lang {

/**
 * Hash functor of lang::Hashtable. The general form serves integer and
 * enumeration keys (the key's own value); strings and pointers have their own.
 */
template <class T>
class Hash {
public:
  int operator()(const T& key) const { return static_cast<int>(key); }
};

/** h = h * 31 + b for every byte b taken as a signed 8-bit value (32-bit wrapping). */
template <>
class Hash<String> {
public:
  int operator()(const String& key) const {
    unsigned int h = 0;
    const char* s = key.c_str();
    const int n = key.length();
    for (int i = 0; i < n; ++i)
      h = h * 31u + static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(s[i])));
    return static_cast<int>(h);
  }
};

/** Pointers hash by address. */
template <class T>
class Hash<T*> {
public:
  int operator()(T* key) const {
    const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(key);
    return static_cast<int>(static_cast<unsigned int>(v ^ (v >> 32)));
  }
};

} // namespace lang

#endif
