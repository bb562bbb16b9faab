// io::guessFileFormat on arbitrary content and on the same bytes taken as a
// name: always a code from 0 to 15, never a failure.
#include "io/FileFormat.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lang::Array<char> bytes;
  bytes.resize(static_cast<int>(size), 0);
  for (size_t i = 0; i < size; ++i)
    bytes.m_a[i] = static_cast<char>(data[i]);
  int byContent = io::guessFileFormat(bytes);
  std::string name(reinterpret_cast<const char*>(data), size);
  int byName = io::guessFileFormat(lang::String(name.c_str(), static_cast<int>(size)));
  if (byContent < 0 || byContent > 15 || byName < 0 || byName > 15)
    std::abort();
  return 0;
}
