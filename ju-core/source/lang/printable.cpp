#include "lang/printable.h"

#include <stdio.h>

namespace lang {

namespace {

/** The length of the well-formed UTF-8 sequence at p (at most end - p bytes), 0 when there is none; its code point in cp. */
int sequence(const unsigned char* p, const unsigned char* end, unsigned& cp) {
  const unsigned char b = p[0];
  int n;
  unsigned min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if (b >= 0xc2 && b <= 0xdf) {
    n = 2;
    cp = b & 0x1f;
    min = 0x80;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3;
    cp = b & 0x0f;
    min = 0x800;
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4;
    cp = b & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (end - p < n)
    return 0;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xc0) != 0x80)
      return 0;
    cp = (cp << 6) | (p[i] & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
    return 0;
  return n;
}

/** A code point above ASCII that changes how a line reads rather than showing a character. */
bool isHidden(unsigned cp) {
  return (cp >= 0x80 && cp <= 0x9f) || cp == 0x061c || cp == 0x200e || cp == 0x200f || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

/**
 * What an escaping lets pass as it is beside printable UTF-8: printable
 * nothing, controlsEscaped a backslash, linesEscaped a line feed too.
 */
enum Kept { NOTHING = 0, BACKSLASHES = 1, LINE_FEEDS = 2 };

String escaped(const String& text, int kept) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str());
  const unsigned char* const end = p + text.length();
  String out;
  char escape[16];
  while (p < end) {
    unsigned cp = 0;
    const int n = sequence(p, end, cp);
    if (n == 0) {
      snprintf(escape, sizeof(escape), "\\x%02X", *p);
      out.append(escape, 4);
      ++p;
      continue;
    }
    if (cp == '\\' && !(kept & BACKSLASHES)) {
      out.append("\\\\", 2);
    } else if (cp == '\n' && !(kept & LINE_FEEDS)) {
      out.append("\\n", 2);
    } else if (cp == '\r') {
      out.append("\\r", 2);
    } else if (cp == '\t') {
      out.append("\\t", 2);
    } else if ((cp < 0x20 && cp != '\n') || cp == 0x7f) {
      snprintf(escape, sizeof(escape), "\\x%02X", cp);
      out.append(escape, 4);
    } else if (isHidden(cp)) {
      const int length = snprintf(escape, sizeof(escape), "\\u{%04X}", cp);
      out.append(escape, length);
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
    }
    p += n;
  }
  return out;
}

} // namespace

String printable(const String& text) { return escaped(text, NOTHING); }

String controlsEscaped(const String& text) { return escaped(text, BACKSLASHES); }

String linesEscaped(const String& text) { return escaped(text, BACKSLASHES | LINE_FEEDS); }

} // namespace lang
