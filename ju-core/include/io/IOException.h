#ifndef IO_IOEXCEPTION_H
#define IO_IOEXCEPTION_H

#include "lang/Exception.h"

namespace io {

/** Read, write, seek and parse failures of streams, files, paths and property sets. */
class IOException : public lang::Exception {
public:
  // Defined here so that every module can throw it without linking the io module.
  IOException(const lang::Format& message) : lang::Exception(message) {}
};

} // namespace io

#endif
