#ifndef LANG_FLOAT_H
#define LANG_FLOAT_H

namespace lang {

class Float {
public:
  static constexpr float MAX_VALUE = 3.4028235e38f;
  /** The smallest positive normal float. */
  static constexpr float MIN_VALUE = 1.17549435e-38f;

  /**
   * lang::String::scanDouble converted to float. With error given, the
   * scanner's code is stored there; without it a scanner error throws
   * lang::FormatException "Double::parse({0}) failed".
   */
  static float parse(const char* text, const char** end = nullptr, int* error = nullptr);
};

} // namespace lang

#endif
