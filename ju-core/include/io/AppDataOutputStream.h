#ifndef IO_APPDATAOUTPUTSTREAM_H
#define IO_APPDATAOUTPUTSTREAM_H

#include "io/OutputStream.h"
#include "lang/String.h"

#include <cstdio>

namespace io {

/**
 * Creates or truncates a file below the application-data root path ("wb");
 * the full path is made as for io::AppDataInputStream, whose caution about
 * outside names applies here too.
 *
 * Failures throw io::IOException: "Failed to open {0} for writing, with
 * errno {1}", "Failed to write {1} bytes to {0}", and io::PathName's length
 * errors for a name too long (the root may be as long as the system
 * takes); {0}, the full path, as lang::printable shows it.
 */
class AppDataOutputStream : public OutputStream {
public:
  explicit AppDataOutputStream(const lang::String& name);
  ~AppDataOutputStream() override;

  void write(const void* data, int size) override;

  /** The full path. */
  lang::String toString() const override;

  /** Replaces the root path of every stream opened later ("" for the working directory). */
  static void setRootPath(const lang::String& path);

  /** The root path; empty until the shell sets it. */
  static lang::String m_rootPath;

private:
  FILE* m_file;
  lang::String m_path;

  AppDataOutputStream(const AppDataOutputStream&) = delete;
  AppDataOutputStream& operator=(const AppDataOutputStream&) = delete;
};

} // namespace io

#endif
