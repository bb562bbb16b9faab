#ifndef LANG_MATH_H
#define LANG_MATH_H

namespace lang {

class Math {
public:
  static constexpr float PI = 3.1415927f;
  static constexpr float E = 2.7182817f;

  /** rand() * 2^-31, so in [0, 1]; the C library's rand() sequence. */
  static float random();
};

} // namespace lang

#endif
