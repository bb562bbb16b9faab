#pragma once
// For the fuzz targets whose code reads a file by name: each input is written to
// one temporary file of the process, made on first use and removed at exit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

// Writes the input to the process's file /tmp/ju-fuzz-<kind>-XXXXXX and returns
// its path, or false when the file cannot be written.
inline bool writeInputFile(const char* kind, const uint8_t* data, size_t size, std::string* path) {
  static std::string s_path;
  if (s_path.empty()) {
    std::string pattern = std::string("/tmp/ju-fuzz-") + kind + "-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0)
      std::abort();
    close(fd);
    s_path = pattern;
    std::atexit([] { unlink(s_path.c_str()); });
  }
  FILE* f = std::fopen(s_path.c_str(), "wb");
  if (!f)
    return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  const bool closed = std::fclose(f) == 0;
  *path = s_path;
  return written && closed;
}

}  // namespace fuzzsupport
