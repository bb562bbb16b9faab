/*
 * Wraps String::scanDouble: a caller that passes error receives the code there, while a null error
 * turns a nonzero code into a FormatException.
 */
#include "lang/Double.h"
#include "lang/Format.h"
#include "lang/FormatException.h"
#include "lang/String.h"
#include "lang/throwError.h"

namespace lang {

double Double::parse(const char* text, const char** end, int* error) {
  int code = 0;
  const double v = String::scanDouble(text, end, &code);
  if (error)
    *error = code;
  else if (code != 0)
    throwError(FormatException(Format("Double::parse({0}) failed", text)));
  return v;
}

} // namespace lang
