#ifndef LANG_DOUBLE_H
#define LANG_DOUBLE_H

namespace lang {

class Double {
public:
  static constexpr double MAX_VALUE = 1.7976931348623157e308;
  /** The smallest positive normal double. */
  static constexpr double MIN_VALUE = 2.2250738585072014e-308;

  /**
   * lang::String::scanDouble. With error given, the scanner's code is stored
   * there; without it a scanner error throws lang::FormatException
   * "Double::parse({0}) failed".
   */
  static double parse(const char* text, const char** end = nullptr, int* error = nullptr);
};

} // namespace lang

#endif
