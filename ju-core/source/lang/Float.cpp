#include "lang/Float.h"
#include "lang/Double.h"
#include <limits>

namespace lang {

float Float::parse(const char* text, const char** end, int* error) {
  const double v = Double::parse(text, end, error);
  // Out of the float range the result is the infinity of that sign.
  if (v > static_cast<double>(std::numeric_limits<float>::max()))
    return std::numeric_limits<float>::infinity();
  if (v < -static_cast<double>(std::numeric_limits<float>::max()))
    return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

} // namespace lang
