#ifndef LANG_FORMATEXCEPTION_H
#define LANG_FORMATEXCEPTION_H

#include "lang/Exception.h"

namespace lang {

/** Malformed message patterns and number texts. */
class FormatException : public Exception {
public:
  FormatException(const Format& message);
};

} // namespace lang

#endif
