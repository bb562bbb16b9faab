#ifndef IO_FILTERINPUTSTREAM_H
#define IO_FILTERINPUTSTREAM_H

#include "io/InputStream.h"

namespace io {

/**
 * Passes every call to a wrapped stream and counts the bytes read.
 * The wrapped stream is borrowed: it must outlive the filter, which never
 * closes or releases it.
 */
class FilterInputStream : public InputStream {
public:
  explicit FilterInputStream(InputStream* in);

  int read(void* buffer, int size) override;
  int skip(int count) override;

  /** Forwards; when it succeeds, SET sets the count to offset, CUR adds offset, END leaves it. */
  bool seek(int offset, SeekMode mode) override;

  int available() const override;

  /** The wrapped stream's name. */
  lang::String toString() const override;

  /** Bytes read, skipped and sought past since the filter was made. */
  int bytesRead() const { return m_bytesRead; }

protected:
  InputStream* m_in;
  int m_bytesRead;
};

} // namespace io

#endif
