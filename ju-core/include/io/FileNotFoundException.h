#ifndef IO_FILENOTFOUNDEXCEPTION_H
#define IO_FILENOTFOUNDEXCEPTION_H

#include "io/IOException.h"

namespace io {

/** A file that cannot be opened (for writing). */
class FileNotFoundException : public IOException {
public:
  // Defined here so that every module can throw it without linking the io module.
  FileNotFoundException(const lang::Format& message) : IOException(message) {}
};

} // namespace io

#endif
