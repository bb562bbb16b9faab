/*
 * Serves reads from a byte array that the stream owns, filled from memory or by draining another
 * stream. The position m_pos stays between 0 and the data size, and reading, skipping and seeking
 * all keep it there.
 */
#include "io/ByteArrayInputStream.h"

#include <cstring>

namespace io {

ByteArrayInputStream::ByteArrayInputStream() : m_pos(0) {}

ByteArrayInputStream::ByteArrayInputStream(const void* data, int size) : m_pos(0) { reset(data, size); }

// Drains source at once and keeps its name for toString().
ByteArrayInputStream::ByteArrayInputStream(InputStream& source) : m_name(source.toString()), m_pos(0) {
  int a = source.available();
  if (a >= 0) {
    m_data.resize(a, 0);
    // A short read leaves zero bytes at the end.
    source.read(m_data.m_a, a);
  } else {
    // With no known size, data is taken in 1024-byte chunks until one comes back short: 2500 bytes
    // arrive as 1024, 1024 and 452. The array is then trimmed to what was received.
    const int chunk = 1024;
    for (;;) {
      int start = m_data.m_size;
      m_data.resize(start + chunk, 0);
      int got = source.read(m_data.m_a + start, chunk);
      if (got < 0)
        got = 0;
      if (got != chunk) {
        m_data.resize(start + got, 0);
        break;
      }
    }
  }
  m_pos = 0;
}

// Replaces the contents and rewinds. A null data pointer gives size zero bytes, and a negative
// size counts as 0.
void ByteArrayInputStream::reset(const void* data, int size) {
  if (size < 0)
    size = 0;
  const char* src = static_cast<const char*>(data);
  if (src && m_data.m_a && src >= m_data.m_a && src < m_data.m_a + m_data.m_cap) {
    // Refilled from its own bytes: keep a copy across the resize.
    lang::Array<char> copy;
    copy.resize(size, 0);
    if (size > 0)
      std::memcpy(copy.m_a, src, static_cast<size_t>(size));
    m_data = copy;
    m_pos = 0;
    return;
  }
  m_data.resize(size, 0);
  if (size > 0) {
    if (src)
      std::memcpy(m_data.m_a, src, static_cast<size_t>(size));
    else
      std::memset(m_data.m_a, 0, static_cast<size_t>(size));
  }
  m_pos = 0;
}

// Returns the number of bytes copied, which is less than size near the end and 0 at the end or for
// a negative size.
int ByteArrayInputStream::read(void* buffer, int size) {
  int n = available();
  if (size < n)
    n = size;
  if (n <= 0)
    return 0;
  std::memcpy(buffer, m_data.m_a + m_pos, static_cast<size_t>(n));
  m_pos += n;
  return n;
}

// Moves forward only; a negative count returns 0 and leaves the position alone.
int ByteArrayInputStream::skip(int count) {
  int n = available();
  if (count < n)
    n = count;
  if (n <= 0)
    return 0;
  m_pos += n;
  return n;
}

// The target is computed in 64 bits so that adding the offset cannot overflow. The position just
// past the last byte is allowed; a target outside the data returns false and changes nothing.
bool ByteArrayInputStream::seek(int offset, SeekMode mode) {
  long long target;
  switch (mode) {
  case SEEKMODE_SET:
    target = offset;
    break;
  case SEEKMODE_CUR:
    target = static_cast<long long>(m_pos) + offset;
    break;
  case SEEKMODE_END:
    target = static_cast<long long>(m_data.m_size) + offset;
    break;
  default:
    return false;
  }
  if (target < 0 || target > m_data.m_size)
    return false;
  m_pos = static_cast<int>(target);
  return true;
}

int ByteArrayInputStream::available() const { return m_data.m_size - m_pos; }

lang::String ByteArrayInputStream::toString() const {
  if (m_name.length() > 0)
    return m_name;
  return lang::String("ByteArrayInputStream");
}

} // namespace io
