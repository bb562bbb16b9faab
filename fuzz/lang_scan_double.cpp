// The number scanner and the parsers built on it, on arbitrary text.
#include "lang/Double.h"
#include "lang/Float.h"
#include "lang/Integer.h"
#include "lang/String.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  const char* begin = text.data();
  const char* stop = begin + std::strlen(begin);

  // Successive scans, as the property-set reader does; each must make progress or stop.
  const char* p = begin;
  for (int i = 0; i < 64 && *p; ++i) {
    const char* end = nullptr;
    int error = -1;
    lang::String::scanDouble(p, &end, &error);
    if (end < p || end > stop || (error != 0 && error != 623 && error != 648))
      std::abort();
    if (end == p)
      ++p;
    else
      p = end;
  }

  const char* end = nullptr;
  int error = 0;
  lang::Double::parse(begin, &end, &error);
  lang::Float::parse(begin, &end, &error);
  const int v = lang::Integer::parse(begin, &end, &error);
  if (end < begin || end > stop)
    std::abort();
  (void)v;

  char word[16];
  const int n = lang::String::scanString(begin, word, sizeof(word), &end);
  if (n < 0 || n > 15 || word[n] != 0 || end < begin || end > stop)
    std::abort();
  return 0;
}
