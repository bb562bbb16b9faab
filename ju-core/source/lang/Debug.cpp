/*
 * Formats diagnostic text for one sink shared by the whole process, and shortens source paths.
 */
#include "lang/Debug.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lang {

namespace {
Debug::Sink s_sink = nullptr;
void* s_sinkUser = nullptr;
} // namespace

void Debug::printf(const char* format, ...) {
  // The log writes nothing unless a sink is attached.
  if (!s_sink || !format)
    return;
  char buffer[512];
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second pass for texts of 512 characters or more needs
  // its own copy.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (n >= static_cast<int>(sizeof(buffer))) {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    s_sink(big.data(), s_sinkUser);
    return;
  }
  va_end(copy);
  s_sink(n >= 0 ? buffer : "", s_sinkUser);
}

void Debug::setSink(Sink sink, void* user) {
  s_sink = sink;
  s_sinkUser = user;
}

// Keeps the last folder and the file name: "a/b/c.cpp" gives "b/c.cpp". The result points into
// path.
const char* Debug::stripSourceFilename(const char* path) {
  if (!path)
    return path;
  const char* last = std::strrchr(path, '/');
  if (!last)
    return path;
  for (const char* p = last; p > path;) {
    --p;
    if (*p == '/')
      return p + 1;
  }
  return path;
}

} // namespace lang
