#ifndef LANG_EXCEPTION_H
#define LANG_EXCEPTION_H

#include "lang/Throwable.h"

namespace lang {

/** General failure. */
class Exception : public Throwable {
public:
  /** Empty message. */
  Exception();
  Exception(const Format& message);
};

} // namespace lang

#endif
