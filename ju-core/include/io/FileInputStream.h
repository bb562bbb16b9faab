#ifndef IO_FILEINPUTSTREAM_H
#define IO_FILEINPUTSTREAM_H

#include "io/InputStream.h"
#include "lang/String.h"

#include <cstdio>

namespace io {

class FileBundle;

/**
 * Reads a file by plain path through C standard I/O ("rb"). Opening does
 * not wait for a writer (a pipe opens at once) and does not make a
 * terminal the process's controlling terminal.
 *
 * When FileInputStream::sm_fileBundle is set and lists the name, the stream
 * reads that entry of the bundle file instead: reads, skips and seeks stay
 * inside the entry, positions are relative to it, and available() reports
 * the bytes left in it.
 *
 * Failures throw io::IOException: "Failed to open {0} with errno {1}",
 * "Failed to seek {0}", "Failed to read {1} bytes from {0}",
 * "Failed to skip {1} bytes from {0}". Names go into messages as
 * lang::printable shows them; open messages quote names of more than 128
 * bytes as "... " and their last 124 bytes.
 */
class FileInputStream : public InputStream {
public:
  explicit FileInputStream(const lang::String& name);

  /**
   * Reads the open descriptor fd, which the stream takes over and closes
   * (also when this throws); name names it in messages. No bundle entry is
   * looked up: for a file that the caller opened its own way.
   * @exception io::IOException "Failed to open {0} with errno {1}" when fd
   *   cannot be read through C standard I/O.
   */
  FileInputStream(int fd, const lang::String& name);
  ~FileInputStream() override;

  int read(void* buffer, int size) override;
  int skip(int count) override;

  /**
   * Moves the read position. Inside a bundle entry the target must lie
   * within the entry (0..size); otherwise false is returned and nothing moves.
   */
  bool seek(int offset, SeekMode mode) override;

  int available() const override;

  /**
   * The bytes left to read, for a caller that reads the file whole: checked
   * on the open descriptor to be a regular file (a bundle entry: its bundle
   * file) and to hold at most limit bytes from the position on.
   * @exception io::IOException "{0} is not a regular file" (a folder, a
   *   device, a pipe or a socket), "{0} is larger than {1d} bytes".
   */
  int regularFileSize(int limit) const;

  /** The name given to the constructor. */
  lang::String toString() const override;

  /**
   * The bundle whose listed names are read from their bundle files; null
   * (the default) reads every file directly. Not owned: the bundle must
   * outlive every stream opened through it.
   */
  static FileBundle* sm_fileBundle;

  /**
   * name as quoted in open messages: whole up to 128 bytes, else "... " and
   * its last 124 bytes; as lang::printable shows it.
   */
  static lang::String messageName(const lang::String& name);

private:
  FILE* m_file;
  lang::String m_name;
  int m_offset;
  int m_size;
  int m_remaining;

  FileInputStream(const FileInputStream&) = delete;
  FileInputStream& operator=(const FileInputStream&) = delete;
};

} // namespace io

#endif
