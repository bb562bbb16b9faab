#ifndef IO_IOEXCEPTION_H
#define IO_IOEXCEPTION_H

#include "lang/Exception.h"

namespace io {

/** Read, write, seek and parse failures of streams, files, paths and property sets. */
class IOException : public lang::Exception {
public:
  IOException(const lang::Format& message);
};

} // namespace io

#endif
