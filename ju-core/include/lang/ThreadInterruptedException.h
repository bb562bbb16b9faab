#ifndef LANG_THREADINTERRUPTEDEXCEPTION_H
#define LANG_THREADINTERRUPTEDEXCEPTION_H

#include "lang/Exception.h"

namespace lang {

/** Caught and dropped by the thread entry function. */
class ThreadInterruptedException : public Exception {
public:
  ThreadInterruptedException();
  ThreadInterruptedException(const Format& message);
};

} // namespace lang

#endif
