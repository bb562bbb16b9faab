/*
 * Forwards calls to the wrapped stream and keeps a running count in m_bytesRead from what read and
 * skip return.
 */
#include "io/FilterInputStream.h"

namespace io {

FilterInputStream::FilterInputStream(InputStream* in) : m_in(in), m_bytesRead(0) {}

int FilterInputStream::read(void* buffer, int size) {
  int r = m_in->read(buffer, size);
  m_bytesRead += r;
  return r;
}

int FilterInputStream::skip(int count) {
  int r = m_in->skip(count);
  m_bytesRead += r;
  return r;
}

bool FilterInputStream::seek(int offset, SeekMode mode) {
  bool ok = m_in->seek(offset, mode);
  // A failed seek leaves the count alone. SET replaces it with the offset, while CUR shifts it.
  if (ok) {
    if (mode == SEEKMODE_SET)
      m_bytesRead = offset;
    else if (mode == SEEKMODE_CUR)
      m_bytesRead += offset;
  }
  return ok;
}

int FilterInputStream::available() const { return m_in->available(); }

lang::String FilterInputStream::toString() const { return m_in->toString(); }

} // namespace io
