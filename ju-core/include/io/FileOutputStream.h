#ifndef IO_FILEOUTPUTSTREAM_H
#define IO_FILEOUTPUTSTREAM_H

#include "io/OutputStream.h"
#include "lang/String.h"

#include <cstdio>

namespace io {

/**
 * Creates or truncates a file by path ("wb") and writes to it through C
 * standard I/O. Failures: io::FileNotFoundException "Failed to open {0} for
 * writing"; io::IOException "Failed to write {1} bytes to {0}" ({0}: the
 * name, as lang::printable shows it). The destructor closes the file.
 */
class FileOutputStream : public OutputStream {
public:
  explicit FileOutputStream(const lang::String& name);
  ~FileOutputStream() override;

  void write(const void* data, int size) override;

  /** The name given to the constructor. */
  lang::String toString() const override;

private:
  FILE* m_file;
  lang::String m_name;

  FileOutputStream(const FileOutputStream&) = delete;
  FileOutputStream& operator=(const FileOutputStream&) = delete;
};

} // namespace io

#endif
