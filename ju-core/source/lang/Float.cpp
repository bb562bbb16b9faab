#include "lang/Float.h"
#include "lang/Double.h"
#include <cmath>
#include <limits>

namespace lang {

float Float::parse(const char* text, const char** end, int* error) {
  const double v = Double::parse(text, end, error);
  // Round to the nearest float; beyond the largest float by half a unit or more is infinity.
  const double largest = static_cast<double>(std::numeric_limits<float>::max());
  const double halfUnit = std::ldexp(1.0, 103);
  if (v >= largest + halfUnit)
    return std::numeric_limits<float>::infinity();
  if (v <= -(largest + halfUnit))
    return -std::numeric_limits<float>::infinity();
  if (v > largest)
    return std::numeric_limits<float>::max();
  if (v < -largest)
    return -std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

} // namespace lang
