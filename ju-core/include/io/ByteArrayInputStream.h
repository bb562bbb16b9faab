#ifndef IO_BYTEARRAYINPUTSTREAM_H
#define IO_BYTEARRAYINPUTSTREAM_H

#include "io/InputStream.h"
#include "lang/Array.h"
#include "lang/String.h"

namespace io {

/**
 * An input stream over its own copy of a block of bytes.
 *
 * A stream drained from another stream is named after that stream (so its
 * messages name the file it came from); otherwise toString() is
 * "ByteArrayInputStream". seek() refuses positions outside 0..size.
 */
class ByteArrayInputStream : public InputStream {
public:
  /** An empty stream. */
  ByteArrayInputStream();

  /** A copy of size bytes of data (zero bytes when data is null). */
  ByteArrayInputStream(const void* data, int size);

  /**
   * Reads source whole: one read of source.available() bytes, or reads of
   * 1024 bytes while they come full when the source cannot tell its size.
   * The stream takes the source's name.
   */
  explicit ByteArrayInputStream(InputStream& source);

  /**
   * The content becomes size bytes copied from data (zeros when data is
   * null) and the position 0. The name stays. A negative size counts as 0.
   */
  void reset(const void* data, int size);

  int read(void* buffer, int size) override;
  int skip(int count) override;

  /** Moves within 0..size; a target outside that range returns false and leaves the position. */
  bool seek(int offset, SeekMode mode) override;

  int available() const override;

  /** The name of the stream it was drained from, else "ByteArrayInputStream". */
  lang::String toString() const override;

  /** The content (writable); valid until the next reset or the stream's end. */
  char* data() { return m_data.m_a; }

  /** The content's size in bytes. */
  int size() const { return m_data.m_size; }

  /** The position of the next byte to read. */
  int position() const { return m_pos; }

protected:
  lang::Array<char> m_data;
  lang::String m_name;
  int m_pos;
};

} // namespace io

#endif
