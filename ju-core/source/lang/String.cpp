/*
 * Implements a byte string that keeps short text inside the object and longer text in a malloc
 * block, with m_capacity telling which. Edits end in setLength(), which gets room from grow(),
 * sets m_size and writes the terminator. Conversions treat the bytes as UTF-8 and leave out what
 * cannot be decoded. Lengths beyond MAX_LENGTH throw. scanDouble() and scanString() stand apart
 * and parse plain zero-terminated text.
 */
#include "lang/String.h"
#include "lang/Character.h"
#include "lang/Converter.h"
#include "lang/Double.h"
#include "lang/OutOfMemoryException.h"
#include "lang/UTFConverter.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lang {

namespace {

// A larger m_capacity means that m_data.m_ptr owns a heap block, which must be freed.
const int INLINE_CAPACITY = 15;

/** The longest text: its bytes and the terminator fit an int count. */
const long long MAX_LENGTH = 0x7ffffffe;

/** The length of size + more bytes; throws lang::OutOfMemoryException beyond MAX_LENGTH. */
int lengthOf(long long size, long long more) {
  const long long n = size + more;
  if (n > MAX_LENGTH)
    throw_OutOfMemoryException();
  return static_cast<int>(n);
}

// Place values of the first 18 fraction digits in scanDouble().
const double FRAC_TABLE[18] = {1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                               1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};

// Limits count to the bytes available. As count is unsigned, a huge value means "up to the end":
// 0xffffffff with 5 available gives 5.
int clampCount(int available, unsigned count) {
  if (available <= 0)
    return 0;
  return count < static_cast<unsigned>(available) ? static_cast<int>(count) : available;
}

// Without the cast, bytes from 0x80 up could reach isWhitespace() as negative numbers.
bool isSpace(char c) { return Character::isWhitespace(static_cast<unsigned char>(c)); }

bool isDigitByte(char c) { return c >= '0' && c <= '9'; }

/** The units of text before its zero unit, or the first count above limit. */
long long unitsBeforeZero(const short* text, long long limit) {
  long long n = 0;
  while (text[n] != 0 && n <= limit)
    ++n;
  return n;
}

} // namespace

String::String() : m_size(0), m_capacity(INLINE_CAPACITY) { m_data.m_buf[0] = 0; }

String::String(const char* text) : m_size(0), m_capacity(INLINE_CAPACITY) {
  m_data.m_buf[0] = 0;
  if (text)
    assign(text, static_cast<unsigned>(std::strlen(text)));
}

String::String(const char* text, int size) : m_size(0), m_capacity(INLINE_CAPACITY) {
  m_data.m_buf[0] = 0;
  if (text && size > 0)
    assign(text, static_cast<unsigned>(size));
}

String::String(const String& other) : m_size(0), m_capacity(INLINE_CAPACITY) {
  m_data.m_buf[0] = 0;
  assign(other.c_str(), static_cast<unsigned>(other.m_size));
}

// Takes over the heap pointer or the inline bytes alike. The source must go back to an empty
// inline state, or both destructors would free the same block.
String::String(String&& other) noexcept : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity) {
  other.m_data.m_buf[0] = 0;
  other.m_size = 0;
  other.m_capacity = INLINE_CAPACITY;
}

// Decodes in two passes, so that the storage is sized once. A byte that does not decode is skipped
// and decoding resumes at the next one.
String::String(const void* bytes, int size, const Converter& decoder) : m_size(0), m_capacity(INLINE_CAPACITY) {
  m_data.m_buf[0] = 0;
  if (!bytes || size <= 0)
    return;
  const UTFConverter utf8(UTFConverter::ENCODING_UTF8);
  const char* src = static_cast<const char*>(bytes);
  const char* srcEnd = src + size;
  char scratch[8];

  // Pass 1: the UTF-8 length of everything that decodes.
  long long total = 0;
  for (const char* p = src; p < srcEnd;) {
    int used = 0;
    int cp = 0;
    if (decoder.decode(p, srcEnd, &used, &cp) && used > 0) {
      int written = 0;
      utf8.encode(scratch, scratch + sizeof(scratch), &written, cp);
      total += written;
      p += used;
    } else {
      ++p;
    }
  }
  if (total == 0)
    return;
  setLength(lengthOf(total, 0));

  // Pass 2: the UTF-8 bytes.
  char* out = data();
  char* outEnd = out + total;
  // This loop must step exactly as pass 1 did, since total was measured there and bounds the
  // output.
  for (const char* p = src; p < srcEnd;) {
    int used = 0;
    int cp = 0;
    if (decoder.decode(p, srcEnd, &used, &cp) && used > 0) {
      int written = 0;
      utf8.encode(out, outEnd, &written, cp);
      out += written;
      p += used;
    } else {
      ++p;
    }
  }
}

String::~String() {
  if (m_capacity > INLINE_CAPACITY)
    std::free(m_data.m_ptr);
}

String& String::operator=(const String& other) {
  if (this != &other)
    assign(other.c_str(), static_cast<unsigned>(other.m_size));
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    // The old block is released before its pointer is overwritten; the self-assignment test above
    // keeps this from freeing the text being moved.
    if (m_capacity > INLINE_CAPACITY)
      std::free(m_data.m_ptr);
    m_data = other.m_data;
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    other.m_data.m_buf[0] = 0;
    other.m_size = 0;
    other.m_capacity = INLINE_CAPACITY;
  }
  return *this;
}

String& String::operator=(const char* text) {
  if (text)
    assign(text, static_cast<unsigned>(std::strlen(text)));
  else
    setLength(0);
  return *this;
}

String String::fromUTF16(const short* text) {
  if (!text)
    return String();
  // The units' bytes must fit an int count, as every text's do.
  const long long n = unitsBeforeZero(text, MAX_LENGTH / 2);
  const UTFConverter conv(UTFConverter::ENCODING_UTF16);
  // Passes the byte count, two per unit. Text that is too long stops the count at MAX_LENGTH / 2 +
  // 1, which doubled exceeds MAX_LENGTH, so lengthOf() throws.
  return String(text, lengthOf(n, n), conv);
}

// Ensures room for n bytes plus the terminator and never shrinks. Capacity rises by half, from 15
// to 22 for instance, or straight to n if that is more, so repeated appends do not reallocate each
// time.
void String::grow(int n) {
  if (n <= m_capacity)
    return;
  lengthOf(n, 0);
  long long cap = static_cast<long long>(m_capacity) + m_capacity / 2;
  if (cap < n)
    cap = n;
  if (cap > MAX_LENGTH)
    cap = MAX_LENGTH;
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(cap) + 1));
  if (!block)
    throw_OutOfMemoryException();
  // Copies m_size + 1 bytes, so callers that are about to replace the text set m_size to 0 first
  // to avoid copying it.
  std::memcpy(block, c_str(), static_cast<size_t>(m_size) + 1);
  if (m_capacity > INLINE_CAPACITY)
    std::free(m_data.m_ptr);
  m_data.m_ptr = block;
  m_capacity = static_cast<int>(cap);
}

void String::reserve(int n) { grow(n); }

// Bytes gained by a longer length are not initialized here; the caller fills them. A shorter
// length keeps the capacity.
void String::setLength(int n) {
  grow(n);
  m_size = n;
  data()[n] = 0;
}

void String::resize(int size, char c) {
  if (size < 0)
    size = 0;
  const int old = m_size;
  setLength(size);
  if (size > old)
    std::memset(data() + old, c, static_cast<size_t>(size - old));
}

void String::assign(const char* text, unsigned count) {
  const int n = lengthOf(count, 0);
  const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(c_str());
  const std::uintptr_t src = reinterpret_cast<std::uintptr_t>(text);
  // The text may lie inside this string, where growing would free it. Such a pointer becomes an
  // offset and takes the in-place route. The addresses are compared as integers because ordering
  // unrelated pointers is not defined.
  if (n > 0 && src >= own && src <= own + static_cast<std::uintptr_t>(m_size)) {
    assign(*this, static_cast<int>(src - own), count);
    return;
  }
  if (n > m_capacity) {
    m_size = 0;
    grow(n);
  }
  if (n > 0)
    std::memcpy(data(), text, static_cast<size_t>(n));
  setLength(n);
}

void String::assign(const String& other, int begin, unsigned count) {
  // A begin at or past the end of other leaves n at 0.
  const int n = clampCount(other.m_size - begin, count);
  if (&other == this) {
    // In place: drop the bytes behind the range, then the bytes before it.
    setLength(begin + n);
    erase(0, static_cast<unsigned>(begin));
    return;
  }
  assign(other.c_str() + begin, static_cast<unsigned>(n));
}

void String::assign(int count, char c) {
  if (count < 0)
    count = 0;
  if (count > m_capacity) {
    m_size = 0;
    grow(count);
  }
  std::memset(data(), c, static_cast<size_t>(count));
  setLength(count);
}

void String::append(const String& other, int begin, unsigned count) {
  const int n = clampCount(other.m_size - begin, count);
  if (n <= 0)
    return;
  const int old = m_size;
  if (&other == this) {
    setLength(lengthOf(old, n));
    // The source address is taken after setLength(), which may have moved the text. The range ends
    // at or before old, so the two areas do not overlap.
    std::memcpy(data() + old, c_str() + begin, static_cast<size_t>(n));
  } else {
    setLength(lengthOf(old, n));
    std::memcpy(data() + old, other.c_str() + begin, static_cast<size_t>(n));
  }
}

void String::append(const char* text, unsigned count) {
  if (!text || count == 0)
    return;
  const int n = lengthOf(count, 0);
  const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(c_str());
  const std::uintptr_t src = reinterpret_cast<std::uintptr_t>(text);
  // As in assign(), a pointer into the own text becomes an offset, because setLength() below could
  // free the block it points to.
  if (src >= own && src <= own + static_cast<std::uintptr_t>(m_size)) {
    append(*this, static_cast<int>(src - own), count);
    return;
  }
  const int old = m_size;
  setLength(lengthOf(old, n));
  std::memcpy(data() + old, text, static_cast<size_t>(n));
}

void String::append(const char* text) {
  if (text)
    append(text, static_cast<unsigned>(std::strlen(text)));
}

void String::appendFill(int count, char c) {
  if (count <= 0)
    return;
  const int old = m_size;
  setLength(lengthOf(old, count));
  std::memset(data() + old, c, static_cast<size_t>(count));
}

void String::erase(int begin, unsigned count) {
  const int n = clampCount(m_size - begin, count);
  if (n <= 0)
    return;
  char* d = data();
  // The areas can overlap, hence memmove. Erasing 2 bytes at 1 from "abcdef" moves "def" to
  // position 1, and setLength() ends the text as "adef".
  std::memmove(d + begin, d + begin + n, static_cast<size_t>(m_size - begin - n));
  setLength(m_size - n);
}

// Writes no terminator. The caller must keep begin and end within the text and provide end - begin
// bytes.
void String::getChars(int begin, int end, char* dst) const {
  if (begin < end)
    std::memcpy(dst, c_str() + begin, static_cast<size_t>(end - begin));
}

// Copies at most size - 1 bytes and always terminates when size is positive, so longer text is
// cut.
void String::get(char* dst, int size) const {
  if (size <= 0)
    return;
  const int n = m_size < size - 1 ? m_size : size - 1;
  std::memcpy(dst, c_str(), static_cast<size_t>(n));
  dst[n] = 0;
}

// Returns the full encoded length even if it exceeds size, so a call with size 0 measures the
// buffer needed. No terminator is added.
int String::getBytes(void* dst, int size, const Converter& encoder) const {
  const UTFConverter utf8(UTFConverter::ENCODING_UTF8);
  const char* p = c_str();
  const char* end = p + m_size;
  char* out = static_cast<char*>(dst);
  char scratch[8];
  int total = 0;
  while (p < end) {
    int used = 0;
    int cp = 0;
    if (!utf8.decode(p, end, &used, &cp) || used <= 0) {
      ++p;
      continue;
    }
    p += used;
    int written = 0;
    if (encoder.encode(scratch, scratch + sizeof(scratch), &written, cp)) {
      // Bytes beyond size are counted but not stored, so the last character in dst can be
      // incomplete.
      for (int i = 0; i < written; ++i)
        if (total + i < size)
          out[total + i] = scratch[i];
      total += written;
    }
  }
  return total;
}

// The count includes the closing zero unit, but the returned number does not.
int String::getUTF16(short* dst, int count) const {
  if (count <= 0)
    return 0;
  const UTFConverter utf8(UTFConverter::ENCODING_UTF8);
  const UTFConverter utf16(UTFConverter::ENCODING_UTF16);
  const char* p = c_str();
  const char* end = p + m_size;
  int units = 0;
  short scratch[4];
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      // ASCII: one unit.
      if (units >= count - 1)
        break;
      dst[units++] = static_cast<short>(*p++);
      continue;
    }
    int used = 0;
    int cp = 0;
    if (!utf8.decode(p, end, &used, &cp) || used <= 0) {
      ++p;
      continue;
    }
    p += used;
    int written = 0;
    if (!utf16.encode(scratch, scratch + 4, &written, cp))
      continue;
    // encode() reports bytes, and a UTF-16 unit has two.
    const int n = written / 2;
    if (units + n > count - 1)
      break; // no room (a surrogate pair is never split)
    for (int i = 0; i < n; ++i)
      dst[units++] = scratch[i];
  }
  dst[units] = 0;
  return units;
}

// An empty prefix never matches, whereas endsWith() accepts an empty suffix.
bool String::startsWith(const String& prefix) const {
  if (m_size == 0 || prefix.m_size == 0 || m_size < prefix.m_size)
    return false;
  return std::strncmp(c_str(), prefix.c_str(), static_cast<size_t>(prefix.m_size)) == 0;
}

bool String::endsWith(const String& suffix) const {
  if (suffix.m_size == 0)
    return true;
  if (m_size < suffix.m_size)
    return false;
  return std::strncmp(c_str() + (m_size - suffix.m_size), suffix.c_str(), static_cast<size_t>(suffix.m_size)) == 0;
}

int String::indexOf(const String& text, int from) const {
  if (m_size == 0 || text.m_size == 0)
    return -1;
  if (from < 0)
    from = 0;
  const char* s = c_str();
  const char* t = text.c_str();
  // Negative when the searched text is the longer one, so the loop does not run and the result is
  // -1.
  const int last = m_size - text.m_size;
  for (int i = from; i <= last; ++i)
    if (s[i] == t[0] && std::memcmp(s + i, t, static_cast<size_t>(text.m_size)) == 0)
      return i;
  return -1;
}

int String::indexOf(char c, int from) const {
  if (from < 0)
    from = 0;
  const char* s = c_str();
  for (int i = from; i < m_size; ++i)
    if (s[i] == c)
      return i;
  return -1;
}

int String::lastIndexOf(const String& text, int from) const {
  if (m_size == 0 || text.m_size == 0)
    return -1;
  // Starting later would compare past the end. If the searched text is longer than this one, from
  // turns negative and the loop is skipped.
  if (from > m_size - text.m_size)
    from = m_size - text.m_size;
  const char* s = c_str();
  const char* t = text.c_str();
  for (int i = from; i >= 0; --i)
    if (std::memcmp(s + i, t, static_cast<size_t>(text.m_size)) == 0)
      return i;
  return -1;
}

int String::lastIndexOf(char c) const {
  const char* s = c_str();
  for (int i = m_size - 1; i >= 0; --i)
    if (s[i] == c)
      return i;
  return -1;
}

// Negative offsets fail even for an empty region; otherwise a count of zero or less matches.
bool String::regionMatches(int offset, const String& other, int otherOffset, int count) const {
  if (offset < 0 || otherOffset < 0)
    return false;
  if (count <= 0)
    return true;
  // The sums are made in 64 bits, so a large offset plus count cannot wrap and pass the test.
  if (static_cast<long long>(offset) + count > m_size || static_cast<long long>(otherOffset) + count > other.m_size)
    return false;
  return std::memcmp(c_str() + offset, other.c_str() + otherOffset, static_cast<size_t>(count)) == 0;
}

// Orders by unsigned byte value, and when one text begins with the other the shorter comes first:
// "ab" before "abc". The result is exactly -1, 0 or 1.
int String::compareTo(const String& other) const {
  const int n = m_size < other.m_size ? m_size : other.m_size;
  const int c = n > 0 ? std::memcmp(c_str(), other.c_str(), static_cast<size_t>(n)) : 0;
  if (c != 0)
    return c < 0 ? -1 : 1;
  return m_size < other.m_size ? -1 : (m_size > other.m_size ? 1 : 0);
}

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters fall outside the range and
// stay as they are.
String String::toLowerCase() const {
  String s(*this);
  char* d = s.data();
  for (int i = 0; i < s.m_size; ++i)
    if (d[i] >= 'A' && d[i] <= 'Z')
      d[i] = static_cast<char>(d[i] - 'A' + 'a');
  return s;
}

String String::toUpperCase() const {
  String s(*this);
  char* d = s.data();
  for (int i = 0; i < s.m_size; ++i)
    if (d[i] >= 'a' && d[i] <= 'z')
      d[i] = static_cast<char>(d[i] - 'a' + 'A');
  return s;
}

String String::trim() const {
  const char* s = c_str();
  int begin = 0;
  int end = m_size;
  while (begin < end && isSpace(s[begin]))
    ++begin;
  // Stopping at begin makes text of nothing but white space come out empty.
  while (end > begin && isSpace(s[end - 1]))
    --end;
  return String(s + begin, end - begin);
}

String String::replace(char from, char to) const {
  String s(*this);
  char* d = s.data();
  for (int i = 0; i < s.m_size; ++i)
    if (d[i] == from)
      d[i] = to;
  return s;
}

// Out-of-range bounds are pulled into the text, and end is exclusive; an empty or reversed range
// gives an empty string.
String String::substring(int begin, int end) const {
  if (begin < 0)
    begin = 0;
  if (end > m_size)
    end = m_size;
  if (begin >= end)
    return String();
  return String(c_str() + begin, end - begin);
}

// Empty pieces are kept: "a,,b" split at "," gives "a", "" and "b", and a trailing separator adds
// an empty last piece. An empty text or separator gives the whole text as one entry.
Array<String> String::split(const String& separator) const {
  Array<String> result;
  if (separator.m_size == 0 || m_size == 0) {
    result.add(*this);
    return result;
  }
  int start = 0;
  for (;;) {
    const int p = indexOf(separator, start);
    if (p == -1)
      break;
    result.add(String(c_str() + start, p - start));
    start = p + separator.m_size;
  }
  result.add(String(c_str() + start, m_size - start));
  return result;
}

// Reads white space, a sign, digits, a fraction and an exponent, in that order, where d serves as
// exponent letter like e. *end moves forward as parts are accepted, and *error becomes nonzero for
// a malformed fraction or exponent. Null end and error are pointed at locals, so the code below
// can write through both without testing.
double String::scanDouble(const char* text, const char** end, int* error) {
  const char* endLocal = nullptr;
  int errorLocal = 0;
  if (!end)
    end = &endLocal;
  if (!error)
    error = &errorLocal;
  *error = 0;
  *end = text;
  if (!text)
    return 0.0;

  const double inf = std::numeric_limits<double>::infinity();
  const char* s = text;

  // White space.
  while (*s) {
    *end = s;
    if (!isSpace(*s))
      break;
    ++s;
  }
  if (!*s)
    return 0.0;

  // Sign.
  double sign = 1.0;
  if (*s == '+' || *s == '-') {
    if (*s == '-')
      sign = -1.0;
    // *end stays at the sign for now; it moves on only once a digit, point or exponent letter is
    // taken.
    ++s;
    if (!*s)
      return 0.0;
  }

  const bool hasDigits = isDigitByte(*s);
  bool hasFraction = false;
  double value = 0.0;
  double result = 0.0;

  // Integer digits.
  while (isDigitByte(*s)) {
    value *= 10.0;
    if (value >= Double::MAX_VALUE)
      return sign * inf;
    value += *s - '0';
    *end = ++s;
    if (!*s)
      goto endOfText;
  }

  // Fraction.
  if (*s == '.') {
    *end = s + 1;
    // A point that ends the text is accepted, so "5." gives 5.
    if (!s[1])
      goto endOfText;
    if (!hasDigits && !isDigitByte(s[1])) {
      *error = 623;
      return 0.0;
    }
    ++s;
    double factor = 1.0;
    for (int k = 0; isDigitByte(*s); ++k) {
      // Beyond the table each place is a tenth of the one before. For "0.25" the sum is 2 * 0.1 +
      // 5 * 0.01.
      factor = k < 18 ? FRAC_TABLE[k] : factor * 0.1;
      value += (*s - '0') * factor;
      hasFraction = true;
      *end = ++s;
      if (!*s)
        goto endOfText;
    }
  }

  // Exponent.
  if (*s == 'e' || *s == 'E' || *s == 'd' || *s == 'D') {
    if (!s[1])
      return 0.0;
    ++s;
    *end = s;
    double exponentSign = 1.0;
    if (*s == '+' || *s == '-') {
      if (*s == '-')
        exponentSign = -1.0;
      ++s;
      if (!*s)
        return 0.0;
    }
    if (!isDigitByte(*s)) {
      *error = 648;
      return 0.0;
    }
    // Beyond 1e6 every exponent gives infinity or zero; the remaining digits are still consumed.
    double exponent = 0.0;
    while (isDigitByte(*s)) {
      if (exponent < 1e6)
        exponent = exponent * 10.0 + (*s - '0');
      *end = ++s;
    }
    const double e = exponent * exponentSign;
    result = std::pow(10.0, e);
    if (std::fabs(result) < Double::MAX_VALUE) {
      result = result * sign * value;
    } else if (value == 0.0) {
      // Zero times an infinite power would be NaN, so "0e999" is settled here.
      result = sign * 0.0;
    } else {
      // 10^e alone overflows; the product may still be finite (0.001e310).
      const double half = std::floor(e / 2);
      // Applies the power in two halves: for 0.001e310, half is 155 and the product reaches 1e307
      // without passing through infinity.
      result = sign * value * std::pow(10.0, half) * std::pow(10.0, e - half);
    }
  } else {
    if (!hasDigits && !hasFraction)
      return 0.0;
    result = sign * value;
  }
  goto range;

endOfText:
  if (!hasDigits && !hasFraction)
    return 0.0;
  result = sign * value;

range:
  if (std::isnan(result))
    return 0.0;
  // Values at or beyond the largest double become infinity with the same sign.
  if (result >= Double::MAX_VALUE)
    return inf;
  if (result <= -Double::MAX_VALUE)
    return -inf;
  return result;
}

// Copies the next word delimited by white space and returns the number of bytes stored, without
// the terminator.
int String::scanString(const char* text, char* dst, int size, const char** end) {
  const char* s = text;
  while (*s && isSpace(*s))
    ++s;
  int n = 0;
  while (*s && !isSpace(*s)) {
    // A word too long for dst is cut but still consumed: "alpha beta" with size 4 stores "alp",
    // returns 3 and leaves *end at the space.
    if (n < size - 1)
      dst[n++] = *s;
    ++s;
  }
  if (size > 0)
    dst[n] = 0;
  if (end)
    *end = s;
  return n;
}

bool operator==(const String& a, const String& b) {
  // Comparing lengths first keeps memcmp inside both texts, and zero bytes within the text count
  // like others.
  return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), static_cast<size_t>(a.length())) == 0;
}
bool operator!=(const String& a, const String& b) { return !(a == b); }
bool operator<(const String& a, const String& b) { return a.compareTo(b) < 0; }
bool operator>(const String& a, const String& b) { return a.compareTo(b) > 0; }
bool operator<=(const String& a, const String& b) { return a.compareTo(b) <= 0; }
bool operator>=(const String& a, const String& b) { return a.compareTo(b) >= 0; }

bool operator==(const String& a, const char* b) {
  // A null pointer equals the empty string.
  if (!b)
    return a.length() == 0;
  const size_t n = std::strlen(b);
  return n == static_cast<size_t>(a.length()) && std::memcmp(a.c_str(), b, n) == 0;
}
bool operator!=(const String& a, const char* b) { return !(a == b); }
bool operator==(const char* a, const String& b) { return b == a; }
bool operator!=(const char* a, const String& b) { return !(b == a); }

String operator+(const String& a, const char* b) {
  String s(a);
  // A null b appends nothing, so the result is a copy of a.
  s.append(b);
  return s;
}

String operator+(const String& a, const String& b) {
  String s(a);
  s.append(b);
  return s;
}

String operator+(const char* a, const String& b) {
  // A null a starts from an empty string.
  String s(a);
  s.append(b);
  return s;
}

String operator+(const String& a, char c) {
  String s(a);
  s.append(1, c);
  return s;
}

} // namespace lang
