/*
 * Constructs exceptions, either empty or with a formatted message.
 */
#include "lang/Exception.h"

namespace lang {

Exception::Exception() {}

Exception::Exception(const Format& message) : Throwable(message) {}

} // namespace lang
