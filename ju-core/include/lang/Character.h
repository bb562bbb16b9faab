#ifndef LANG_CHARACTER_H
#define LANG_CHARACTER_H

namespace lang {

/** ASCII character classes; every code outside 0 to 127 answers false. */
class Character {
public:
  static bool isDigit(int c) { return c >= '0' && c <= '9'; }
  static bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool isLetterOrDigit(int c) { return isLetter(c) || isDigit(c); }
  static bool isLowerCase(int c) { return c >= 'a' && c <= 'z'; }
  static bool isUpperCase(int c) { return c >= 'A' && c <= 'Z'; }
  /** Space, tab, line feed, vertical tab, form feed, carriage return. */
  static bool isWhitespace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
};

} // namespace lang

#endif
