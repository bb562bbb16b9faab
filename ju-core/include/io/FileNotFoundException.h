#ifndef IO_FILENOTFOUNDEXCEPTION_H
#define IO_FILENOTFOUNDEXCEPTION_H

#include "io/IOException.h"

namespace io {

/** A file that cannot be opened (for writing). */
class FileNotFoundException : public IOException {
public:
  FileNotFoundException(const lang::Format& message);
};

} // namespace io

#endif
