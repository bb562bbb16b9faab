#ifndef LANG_OUTOFMEMORYEXCEPTION_H
#define LANG_OUTOFMEMORYEXCEPTION_H

#include "lang/Exception.h"

namespace lang {

/** A failed allocation; the message is empty. */
class OutOfMemoryException : public Exception {
public:
  OutOfMemoryException();
  OutOfMemoryException(const Format& message);
};

/** Throws lang::OutOfMemoryException() (the containers call it). */
[[noreturn]] void throw_OutOfMemoryException();

} // namespace lang

#endif
