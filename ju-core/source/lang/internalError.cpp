/*
 * Logs an internal fault, then raises it as an Exception.
 */
#include "lang/internalError.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/throwError.h"

namespace lang {

void internalError(const char* file, int line, const char* message) {
  // A null pointer must not reach the %s conversions below.
  if (!file)
    file = "";
  if (!message)
    message = "";
  Debug::printf("INTERNAL ERROR: %s(%d): %s\n", file, line, message);
  throwError(Exception(Format("Internal error at {0}({1}): {2}", file, line, message)));
}

} // namespace lang
