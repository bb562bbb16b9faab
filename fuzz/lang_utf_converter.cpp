// The UTF converters: the first byte picks the encoding, the rest is decoded and re-encoded.
#include "lang/String.h"
#include "lang/UTFConverter.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using lang::String;
using lang::UTFConverter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const UTFConverter::EncodingType type = static_cast<UTFConverter::EncodingType>(data[0] % 10);
  const UTFConverter conv(type);
  const String s(data + 1, static_cast<int>(size - 1), conv);
  if (s.c_str()[s.length()] != 0)
    std::abort();

  // The stored UTF-8 decodes back to itself.
  const UTFConverter utf8(UTFConverter::ENCODING_UTF8);
  const String again(s.c_str(), s.length(), utf8);
  if (!(again == s))
    std::abort();

  // Re-encode into every encoding: the reported length is the same for any buffer size.
  for (int e = 0; e <= 9; ++e) {
    const UTFConverter enc(static_cast<UTFConverter::EncodingType>(e));
    const int full = s.getBytes(nullptr, 0, enc);
    std::vector<char> out(static_cast<size_t>(full) + 1);
    if (s.getBytes(out.data(), full, enc) != full)
      std::abort();
    const int half = full / 2;
    if (s.getBytes(out.data(), half, enc) != full)
      std::abort();
  }

  std::vector<short> units(static_cast<size_t>(s.length()) * 2 + 1);
  const int n = s.getUTF16(units.data(), static_cast<int>(units.size()));
  if (n < 0 || n >= static_cast<int>(units.size()) || units[static_cast<size_t>(n)] != 0)
    std::abort();
  short tiny[3];
  const int m = s.getUTF16(tiny, 3);
  if (m < 0 || m > 2 || tiny[m] != 0)
    std::abort();
  return 0;
}
