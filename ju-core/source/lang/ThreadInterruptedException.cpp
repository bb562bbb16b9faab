/*
 * Defines the constructors of an exception type, the message going to Exception.
 */
#include "lang/ThreadInterruptedException.h"

namespace lang {

ThreadInterruptedException::ThreadInterruptedException() {}

ThreadInterruptedException::ThreadInterruptedException(const Format& message) : Exception(message) {}

} // namespace lang
