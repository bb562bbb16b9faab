#ifndef IO_DATACORRUPTEDEXCEPTION_H
#define IO_DATACORRUPTEDEXCEPTION_H

#include "io/IOException.h"

namespace io {

/** Data that does not have the expected form. */
class DataCorruptedException : public IOException {
public:
  DataCorruptedException(const lang::Format& message);
};

} // namespace io

#endif
