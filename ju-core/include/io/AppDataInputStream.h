#ifndef IO_APPDATAINPUTSTREAM_H
#define IO_APPDATAINPUTSTREAM_H

#include "io/InputStream.h"
#include "lang/String.h"

#include <cstdio>

namespace io {

/**
 * Reads a file below the application-data root path ("rb"; opening does
 * not wait for a writer, a pipe opens at once). The full path
 * is io::pathInFolder(root, name): the root as the system names it, a "/"
 * unless the root ends in one, then the name with a leading "/" or "\"
 * dropped, backslashes as "/" and dot segments folded.
 *
 * The name is joined as given: callers that pass names from outside the
 * program must refuse ".." segments and absolute names themselves.
 *
 * Failures throw io::IOException: "Failed to open {0}", "Failed to read {1}
 * bytes from {0}", "Failed to seek {0}", and io::PathName's length errors
 * for a name too long (the root may be as long as the system takes); {0},
 * the full path, as lang::printable shows it.
 */
class AppDataInputStream : public InputStream {
public:
  explicit AppDataInputStream(const lang::String& name);
  ~AppDataInputStream() override;

  int read(void* buffer, int size) override;
  bool seek(int offset, SeekMode mode) override;
  int available() const override;

  /**
   * The bytes left to read, for a caller that reads the file whole: checked
   * on the open descriptor to be a regular file and to hold at most limit
   * bytes from the position on.
   * @exception io::IOException "{0} is not a regular file" (a folder, a
   *   device, a pipe or a socket), "{0} is larger than {1d} bytes", with the
   *   full path.
   */
  int regularFileSize(int limit) const;

  /** The full path. */
  lang::String toString() const override;

  /** Replaces the root path of every stream opened later ("" for the working directory). */
  static void setRootPath(const lang::String& path);

  /** The root path; empty until the shell sets it. */
  static lang::String m_rootPath;

private:
  FILE* m_file;
  lang::String m_path;

  AppDataInputStream(const AppDataInputStream&) = delete;
  AppDataInputStream& operator=(const AppDataInputStream&) = delete;
};

} // namespace io

#endif
