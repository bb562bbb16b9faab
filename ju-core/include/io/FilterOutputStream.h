#ifndef IO_FILTEROUTPUTSTREAM_H
#define IO_FILTEROUTPUTSTREAM_H

#include "io/OutputStream.h"

namespace io {

/**
 * Passes writes to a wrapped stream and counts the bytes written.
 * The wrapped stream is borrowed: never closed, flushed or released.
 */
class FilterOutputStream : public OutputStream {
public:
  explicit FilterOutputStream(OutputStream* out);

  void write(const void* data, int size) override;

  /** The wrapped stream's name. */
  lang::String toString() const override;

  /** Bytes written through the filter. */
  int bytesWritten() const { return m_bytesWritten; }

protected:
  OutputStream* m_out;
  int m_bytesWritten;
};

} // namespace io

#endif
