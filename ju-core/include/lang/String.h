#ifndef LANG_STRING_H
#define LANG_STRING_H

#include "lang/Array.h"
#include <type_traits>

namespace lang {

class Converter;

/**
 * The engine's text type: NUL-terminated UTF-8 bytes.
 *
 * Texts of up to 15 bytes live in the inline buffer; longer ones in a heap
 * block of m_capacity + 1 bytes. When a result needs n > m_capacity bytes the
 * capacity becomes max(n, m_capacity + m_capacity / 2); it never returns to
 * the inline buffer. The byte at m_size is always 0. The text may hold any
 * bytes (zero bytes included); c_str() stops at the first zero byte. A text
 * longer than 0x7ffffffe bytes cannot be made: growing beyond throws
 * lang::OutOfMemoryException (lengths never overflow).
 *
 * Positions given to assign, append and erase lie between 0 and length().
 * Character classes and case mapping work on ASCII only.
 */
class String {
public:
  union Data {
    char m_buf[16];
    char* m_ptr;
  };

  Data m_data;
  /** Number of bytes, terminator excluded. */
  int m_size;
  /** Number of bytes that fit without the terminator (15 while inline). */
  int m_capacity;

  /** count value meaning "to the end". */
  static constexpr unsigned NPOS = 0xffffffffu;

  String();
  /** Copies strlen(text) bytes; null gives the empty string. */
  String(const char* text);
  /** Copies size bytes (which may include zero bytes). */
  String(const char* text, int size);
  String(const String& other);
  String(String&& other) noexcept;
  /** Decodes size bytes with decoder and stores the code points as UTF-8; undecodable bytes are dropped. */
  String(const void* data, int size, const Converter& decoder);
  ~String();

  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text);

  /**
   * The UTF-16 text up to its zero unit, in the machine's byte order.
   * @exception lang::OutOfMemoryException If its bytes do not fit an int count.
   */
  static String fromUTF16(const short* text);

  /** The string becomes count bytes of text (text may point into this string). */
  void assign(const char* text, unsigned count);
  /** assign(text, count) for any integer type of count. */
  template <class N, typename std::enable_if<std::is_integral<N>::value, int>::type = 0>
  void assign(const char* text, N count) {
    assign(text, static_cast<unsigned>(count));
  }
  /** The string becomes min(other.length() - begin, count) bytes of other from begin. */
  void assign(const String& other, int begin = 0, unsigned count = NPOS);
  /** count copies of c. */
  void assign(int count, char c);

  void append(const String& other, int begin = 0, unsigned count = NPOS);
  void append(const char* text, unsigned count);
  /** append(text, count) for any integer type of count. */
  template <class N, typename std::enable_if<std::is_integral<N>::value, int>::type = 0>
  void append(const char* text, N count) {
    append(text, static_cast<unsigned>(count));
  }
  /** Appends strlen(text) bytes (null appends nothing). */
  void append(const char* text);
  void append(int count, char c) {
    if (count == 1 && m_size < m_capacity) {
      char* d = data();
      d[m_size++] = c;
      d[m_size] = 0;
    } else {
      appendFill(count, c);
    }
  }
  void append(char c) { append(1, c); }

  String& operator+=(const String& other) {
    append(other);
    return *this;
  }
  String& operator+=(const char* text) {
    append(text);
    return *this;
  }
  String& operator+=(char c) {
    append(1, c);
    return *this;
  }

  /** Removes min(length() - begin, count) bytes at begin. */
  void erase(int begin, unsigned count = NPOS);

  /** Sets the length; new bytes are filled with c. */
  void resize(int size, char c = 0);

  /** Raises the capacity to at least n by the growth rule. */
  void reserve(int n);

  /** The text as a C string (always terminated). */
  const char* c_str() const { return m_capacity > 15 ? m_data.m_ptr : m_data.m_buf; }
  /** Number of bytes. */
  int length() const { return m_size; }
  int size() const { return m_size; }
  int capacity() const { return m_capacity; }
  bool empty() const { return m_size == 0; }
  /** The byte at index (0 <= index <= length(); length() gives the terminator). */
  char charAt(int index) const { return c_str()[index]; }
  char operator[](int index) const { return c_str()[index]; }
  /** Writable bytes (length() + 1 of them, the last being the terminator). */
  char* data() { return m_capacity > 15 ? m_data.m_ptr : m_data.m_buf; }

  /** Copies the bytes begin to end - 1 to dst (no terminator). */
  void getChars(int begin, int end, char* dst) const;
  /** Copies min(length(), size - 1) bytes and a terminator when size > 0. */
  void get(char* dst, int size) const;
  /** Re-encodes the text with encoder into at most size bytes; returns the full encoded length. No terminator. */
  int getBytes(void* dst, int size, const Converter& encoder) const;
  /** UTF-16 in the machine's byte order into count units (count >= 1), zero-terminated; returns the units before the zero. */
  int getUTF16(short* dst, int count) const;

  /** False when either string is empty. */
  bool startsWith(const String& prefix) const;
  /** True for an empty suffix. */
  bool endsWith(const String& suffix) const;
  /** First position >= from of text, or -1 (also when either string is empty). */
  int indexOf(const String& text, int from = 0) const;
  /** First position >= from of byte c, or -1. */
  int indexOf(char c, int from = 0) const;
  /** Last position <= from of text, or -1. */
  int lastIndexOf(const String& text, int from) const;
  int lastIndexOf(const String& text) const { return lastIndexOf(text, m_size); }
  /** Last position of byte c, or -1. */
  int lastIndexOf(char c) const;
  /** Whether count bytes at offset equal those at otherOffset of other. */
  bool regionMatches(int offset, const String& other, int otherOffset, int count) const;

  /** Bytewise comparison as unsigned bytes; a proper prefix orders first. */
  int compareTo(const String& other) const;

  String toLowerCase() const;
  String toUpperCase() const;
  /** Without leading and trailing white space. */
  String trim() const;
  String replace(char from, char to) const;
  /** The bytes begin to end - 1. */
  String substring(int begin, int end) const;
  /** The bytes from begin to the end. */
  String substring(int begin) const { return substring(begin, m_size); }
  /** Pieces between separators; always at least one element, empty pieces kept. */
  Array<String> split(const String& separator) const;

  /**
   * The engine's decimal scanner. Returns the number (0.0 for text that is
   * not a number), stores the first unused byte in *end and 0, 623 (a '.'
   * without digits) or 648 (exponent without digits) in *error. end and
   * error may be null.
   */
  static double scanDouble(const char* text, const char** end, int* error);

  /** Copies the next run of non-white-space bytes into dst (cut to size - 1); returns the bytes copied. */
  static int scanString(const char* text, char* dst, int size, const char** end);

private:
  void grow(int n);
  void appendFill(int count, char c);
  void setLength(int n);
};

bool operator==(const String& a, const String& b);
bool operator!=(const String& a, const String& b);
bool operator<(const String& a, const String& b);
bool operator>(const String& a, const String& b);
bool operator<=(const String& a, const String& b);
bool operator>=(const String& a, const String& b);
bool operator==(const String& a, const char* b);
bool operator!=(const String& a, const char* b);
bool operator==(const char* a, const String& b);
bool operator!=(const char* a, const String& b);

/** A new string of both texts (a null C string adds nothing). */
String operator+(const String& a, const char* b);
String operator+(const String& a, const String& b);
String operator+(const char* a, const String& b);
String operator+(const String& a, char c);

} // namespace lang

#endif
