#include "lang/Integer.h"
#include <cerrno>
#include <cstdlib>

namespace lang {

int Integer::parse(const char* text, const char** end, int* error) {
  char* stop = const_cast<char*>(text);
  long v = 0;
  if (text) {
    const int savedErrno = errno;
    v = std::strtol(text, &stop, 10);
    errno = savedErrno;
  }
  if (end)
    *end = stop;
  if (error)
    *error = (!text || stop == text) ? 1 : 0;
  // long is wider than int here: clamp as a 32-bit strtol would.
  if (v > MAX_VALUE)
    return MAX_VALUE;
  if (v < MIN_VALUE)
    return MIN_VALUE;
  return static_cast<int>(v);
}

} // namespace lang
