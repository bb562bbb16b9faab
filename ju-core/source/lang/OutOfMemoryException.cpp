/*
 * Defines the out-of-memory exception and a helper that throws it without a message.
 */
#include "lang/OutOfMemoryException.h"
#include "lang/throwError.h"

namespace lang {

OutOfMemoryException::OutOfMemoryException() {}

OutOfMemoryException::OutOfMemoryException(const Format& message) : Exception(message) {}

void throw_OutOfMemoryException() { throwError(OutOfMemoryException()); }

} // namespace lang
