#ifndef LANG_SYSTEM_H
#define LANG_SYSTEM_H

#include <cstdint>

namespace lang {

/** Wall-clock time. */
class System {
public:
  /** Milliseconds since 1970-01-01 (seconds * 1000 + microseconds / 1000). */
  static int64_t currentTimeMillis();

  /** Microseconds since 1970-01-01. */
  static int64_t currentTimeMicros();

  /** currentTimeMillis() for the given clock reading. */
  static int64_t toMillis(int64_t seconds, int64_t microseconds) {
    return seconds * 1000 + microseconds / 1000;
  }
};

} // namespace lang

#endif
