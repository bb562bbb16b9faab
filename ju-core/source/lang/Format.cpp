/*
 * Expands patterns with placeholders such as "{0}" or "{1,#.00}" into text. The constructors store
 * the pattern and the arguments in the object; format then walks the pattern, copies plain
 * characters and lets each argument write itself. The length is counted in full even when the
 * buffer is too short, which lets the String version try a stack buffer first and repeat the work
 * in a larger one.
 */
#include "lang/Format.h"
#include "lang/FormatException.h"
#include "lang/throwError.h"
#include <vector>

namespace lang {

Format::Format() : m_pattern(), m_count(0) {}

Format::Format(const char* pattern) : m_pattern(pattern), m_count(0) {}

Format::Format(const String& pattern) : m_pattern(pattern), m_count(0) {}

Format::Format(const String& pattern, const Formattable& a0) : m_pattern(pattern), m_count(0) {
  // The array holds only pointers; setArgs copies the arguments themselves into the object.
  const Formattable* a[] = {&a0};
  setArgs(1, a);
}

Format::Format(const String& pattern, const Formattable& a0, const Formattable& a1) : m_pattern(pattern), m_count(0) {
  const Formattable* a[] = {&a0, &a1};
  setArgs(2, a);
}

Format::Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2)
    : m_pattern(pattern), m_count(0) {
  const Formattable* a[] = {&a0, &a1, &a2};
  setArgs(3, a);
}

Format::Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3)
    : m_pattern(pattern), m_count(0) {
  const Formattable* a[] = {&a0, &a1, &a2, &a3};
  setArgs(4, a);
}

Format::Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4)
    : m_pattern(pattern), m_count(0) {
  const Formattable* a[] = {&a0, &a1, &a2, &a3, &a4};
  setArgs(5, a);
}

Format::Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5)
    : m_pattern(pattern), m_count(0) {
  const Formattable* a[] = {&a0, &a1, &a2, &a3, &a4, &a5};
  setArgs(6, a);
}

Format::Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6)
    : m_pattern(pattern), m_count(0) {
  const Formattable* a[] = {&a0, &a1, &a2, &a3, &a4, &a5, &a6};
  setArgs(7, a);
}

Format::Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
               const Formattable& a7)
    : m_pattern(pattern), m_count(0) {
  const Formattable* a[] = {&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7};
  setArgs(8, a);
}

Format::Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
               const Formattable& a7, const Formattable& a8)
    : m_pattern(pattern), m_count(0) {
  const Formattable* a[] = {&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8};
  setArgs(9, a);
}

Format::Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
               const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
               const Formattable& a7, const Formattable& a8, const Formattable& a9)
    : m_pattern(pattern), m_count(0) {
  const Formattable* a[] = {&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
  setArgs(10, a);
}

Format::Format(const String& pattern, int count, const Formattable* args) : m_pattern(pattern), m_count(0) {
  // Arguments beyond MAX_ARGUMENTS are dropped. A negative count or a null array leaves no
  // arguments, and then a placeholder in the pattern makes format throw.
  if (count > MAX_ARGUMENTS)
    count = MAX_ARGUMENTS;
  if (count < 0 || !args)
    count = 0;
  for (int i = 0; i < count; ++i)
    m_args[i] = args[i];
  m_count = count;
}

// count is not checked here; the constructors pass the fixed size of their own arrays.
void Format::setArgs(int count, const Formattable* const* args) {
  for (int i = 0; i < count; ++i)
    m_args[i] = *args[i];
  m_count = count;
}

// Returns the length of the full text plus one for the terminator, even when the output is cut:
// "hello" with size 4 writes "hel" and a null, and returns 6.
int Format::format(char* buffer, int size) const {
  const char* p = m_pattern.c_str();
  const int len = m_pattern.length();
  if (size < 0)
    size = 0;
  int n = 0;
  bool escaped = false;
  for (int k = 0; k < len; ++k) {
    const char c = p[k];
    // The backslash itself is dropped and the next character is taken literally, so an escaped
    // "{0}" comes out as "{0}" and a doubled backslash as one.
    if (c == '\\' && !escaped) {
      escaped = true;
      continue;
    }
    // A '{' at the very end of the pattern is copied as plain text.
    if (c == '{' && !escaped && k + 1 < len) {
      const int i = k + 1;
      int close = i;
      while (close < len && p[close] != '}')
        ++close;
      // The pattern goes into the message as an argument, so its own braces are not expanded
      // again.
      if (close >= len)
        throwError(FormatException(Format("Failed to format \"{0}\", '}' not found after {1}", m_pattern, i)));
      if (close == i)
        throwError(FormatException(Format("Failed to format \"{0}\", argument index not found at {1}", m_pattern, i)));
      if (p[i] < '0' || p[i] > '9')
        throwError(FormatException(Format("Failed to format \"{0}\", digit expected at {1}", m_pattern, i)));
      // The index is a single digit, which limits placeholders to arguments 0 to 9.
      const int index = p[i] - '0';
      if (index >= m_count)
        throwError(FormatException(Format("Failed to format \"{0}\", invalid argument index at {1}", m_pattern, i)));
      // The comma is optional: "{1d}" and "{1,d}" hand over the same number format.
      const int formatStart = (i + 1 < len && p[i + 1] == ',') ? i + 2 : i + 1;
      // Once the buffer is full, room is 0: the argument writes nothing but still returns its
      // length, so n keeps counting and no pointer past the buffer is formed.
      const int room = size - n > 0 ? size - n : 0;
      n += m_args[index].format(room > 0 ? buffer + n : buffer, room, m_pattern, formatStart);
      k = close;
      continue;
    }
    if (n < size)
      buffer[n] = c;
    ++n;
    escaped = false;
  }
  if (n < size)
    buffer[n] = 0;
  else if (size > 0)
    buffer[size - 1] = 0;
  return n + 1;
}

String Format::format() const {
  char buffer[512];
  const int needed = format(buffer, sizeof(buffer));
  // needed already includes the terminator.
  if (needed < static_cast<int>(sizeof(buffer)))
    return String(buffer);
  std::vector<char> big(static_cast<size_t>(needed) + 2, 0);
  format(big.data(), needed + 2);
  return String(big.data());
}

} // namespace lang
