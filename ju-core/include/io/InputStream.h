#ifndef IO_INPUTSTREAM_H
#define IO_INPUTSTREAM_H

#include "lang/Object.h"
#include "lang/String.h"

namespace io {

/**
 * Abstract byte input stream. Every reader of the engine takes one, so the
 * same code reads files, bundle entries, archive entries, HTTP bodies and
 * memory. toString() names the stream in error messages.
 */
class InputStream : public lang::Object {
public:
  enum SeekMode {
    /** Offset from the start. */
    SEEKMODE_SET = 0,
    /** Offset from the current position. */
    SEEKMODE_CUR = 1,
    /** Offset from the end (zero or negative). */
    SEEKMODE_END = 2
  };

  ~InputStream() override {}

  /**
   * Copies up to size bytes into buffer.
   * @return bytes delivered; fewer than asked only at the end of the data (0 there).
   */
  virtual int read(void* buffer, int size) = 0;

  /**
   * Advances by up to count bytes; returns how many were skipped.
   * The default reads and discards through a 256-byte stack buffer.
   */
  virtual int skip(int count);

  /** Moves the read position; false when the stream cannot seek there. */
  virtual bool seek(int offset, SeekMode mode) = 0;

  /** Bytes still to read, or -1 when the stream cannot tell. */
  virtual int available() const = 0;

  /** The stream's name for messages. */
  virtual lang::String toString() const = 0;
};

} // namespace io

#endif
