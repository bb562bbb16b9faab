#ifndef IO_DATACORRUPTEDEXCEPTION_H
#define IO_DATACORRUPTEDEXCEPTION_H

#include "io/IOException.h"

namespace io {

/** Data that does not have the expected form. */
class DataCorruptedException : public IOException {
public:
  // Defined here so that every module can throw it without linking the io module.
  DataCorruptedException(const lang::Format& message) : IOException(message) {}
};

} // namespace io

#endif
