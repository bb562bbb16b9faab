/*
 * Passes the formatted message on to its base class Exception.
 */
#include "lang/FormatException.h"

namespace lang {

FormatException::FormatException(const Format& message) : Exception(message) {}

} // namespace lang
