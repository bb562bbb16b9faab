#ifndef LANG_INTEGER_H
#define LANG_INTEGER_H

namespace lang {

class Integer {
public:
  static constexpr int MAX_VALUE = 2147483647;
  static constexpr int MIN_VALUE = -2147483647 - 1;

  /**
   * Decimal integer: leading white space, an optional sign, digits. Values
   * beyond the int range are clamped to it. *end receives the first unused
   * byte (text itself when no digit was found); *error 0 on success, non-zero
   * when no digit could be read. end and error may be null.
   */
  static int parse(const char* text, const char** end = nullptr, int* error = nullptr);
};

} // namespace lang

#endif
