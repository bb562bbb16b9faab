// Message patterns: the input up to the first 0x01 byte is the pattern, the rest gives arguments.
#include "lang/Format.h"
#include "lang/FormatException.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using lang::Format;
using lang::Formattable;
using lang::String;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* sep = static_cast<const uint8_t*>(std::memchr(data, 1, size));
  const size_t patternSize = sep ? static_cast<size_t>(sep - data) : size;
  const String pattern(reinterpret_cast<const char*>(data), static_cast<int>(patternSize));

  // Arguments: each control byte picks a kind; numbers take 8 raw bytes (NaN, infinities, huge values).
  Formattable args[10];
  int count = 0;
  const uint8_t* p = sep ? sep + 1 : data + size;
  const uint8_t* end = data + size;
  while (p < end && count < 10) {
    const uint8_t kind = *p++;
    if (kind % 3 == 0 && end - p >= 8) {
      double v;
      std::memcpy(&v, p, 8);
      p += 8;
      args[count++] = Formattable(v);
    } else if (kind % 3 == 1) {
      const size_t n = static_cast<size_t>(std::min<long>(end - p, kind / 3));
      args[count++] = Formattable(String(reinterpret_cast<const char*>(p), static_cast<int>(n)));
      p += n;
    } else {
      args[count++] = Formattable(static_cast<int>(kind) - 128);
    }
  }

  const Format f(pattern, count, args);
  try {
    const String text = f.format();
    const int needed = f.format(nullptr, 0);
    std::vector<char> full(static_cast<size_t>(needed));
    if (f.format(full.data(), needed) != needed || full[static_cast<size_t>(needed) - 1] != 0)
      std::abort();
    char small[7];
    if (f.format(small, sizeof(small)) != needed || std::memchr(small, 0, sizeof(small)) == nullptr)
      std::abort();
    if (std::strncmp(small, full.data(), sizeof(small) - 1) != 0)
      std::abort();
    if (std::strcmp(text.c_str(), full.data()) != 0)
      std::abort();
  } catch (const lang::FormatException& e) {
    // The error message itself always formats.
    e.getMessage().format();
  }
  return 0;
}
