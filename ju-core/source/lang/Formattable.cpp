#include "lang/Formattable.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lang {

namespace {

/** The int conversion of a number by truncation; NaN and out-of-range values give the minimum int. */
int toIntTruncated(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0))
    return -2147483647 - 1;
  return static_cast<int>(v);
}

/** Copies length bytes of text into buffer as far as they fit, then the terminator rule. */
void copyOut(char* buffer, int size, const char* text, int length) {
  if (size <= 0)
    return;
  const int n = length < size ? length : size;
  std::memcpy(buffer, text, static_cast<size_t>(n));
  if (length < size)
    buffer[length] = 0;
  else
    buffer[size - 1] = 0;
}

} // namespace

int Formattable::format(char* buffer, int size, const String& pattern, int formatStart) const {
  if (m_type == TYPE_STRING) {
    copyOut(buffer, size, m_text.c_str(), m_text.length());
    return m_text.length();
  }
  if (m_type != TYPE_NUMBER)
    return 0;

  // The number format runs from formatStart to the next '}' (or the pattern's end).
  const char* pat = pattern.c_str();
  const int patternLength = pattern.length();
  bool afterDot = false;
  bool fixed = false;
  int zeros = 0;
  int decimals = 0;
  char integerLetter = 0;
  for (int k = formatStart < 0 ? 0 : formatStart; k < patternLength && pat[k] != '}'; ++k) {
    const char c = pat[k];
    if (c == 'd' || c == 'i' || c == 'x' || c == 'X') {
      integerLetter = c;
      break;
    }
    if (c == '.') {
      afterDot = true;
    } else if (c == '0') {
      if (afterDot) {
        ++decimals;
      } else {
        ++zeros;
        fixed = true;
      }
    } else if (c == '#') {
      if (afterDot)
        ++decimals;
      else
        fixed = true;
    }
  }

  char fmt[64];
  char scratch[32];
  int length;
  if (integerLetter) {
    std::snprintf(fmt, sizeof(fmt), "%%%c", integerLetter);
    const int v = toIntTruncated(m_number);
    if (integerLetter == 'x' || integerLetter == 'X')
      length = std::snprintf(scratch, sizeof(scratch), fmt, static_cast<unsigned>(v));
    else
      length = std::snprintf(scratch, sizeof(scratch), fmt, v);
  } else {
    if (!fixed && decimals <= 0)
      std::snprintf(fmt, sizeof(fmt), "%%g");
    else if (zeros > 0)
      std::snprintf(fmt, sizeof(fmt), "%%0%i.%if", zeros, decimals);
    else
      std::snprintf(fmt, sizeof(fmt), "%%.%if", decimals);
    length = std::snprintf(scratch, sizeof(scratch), fmt, m_number);
  }
  if (length < 0)
    length = 0;
  if (length < static_cast<int>(sizeof(scratch))) {
    copyOut(buffer, size, scratch, length);
    return length;
  }
  // A long fixed-point text (1e300 with "#", wide fields): format it whole.
  std::vector<char> big(static_cast<size_t>(length) + 1);
  std::snprintf(big.data(), big.size(), fmt, m_number);
  copyOut(buffer, size, big.data(), length);
  return length;
}

} // namespace lang
