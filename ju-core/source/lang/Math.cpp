/*
 * Scales std::rand() by 2^-31 into a float, never negative.
 */
#include "lang/Math.h"
#include <cstdlib>

namespace lang {

float Math::random() { return static_cast<float>(std::rand()) * (1.0f / 2147483648.0f); }

} // namespace lang
