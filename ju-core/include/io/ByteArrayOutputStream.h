#ifndef IO_BYTEARRAYOUTPUTSTREAM_H
#define IO_BYTEARRAYOUTPUTSTREAM_H

#include "io/OutputStream.h"
#include "lang/Array.h"

namespace io {

/**
 * An output stream that appends to a growable byte array. Writing beyond
 * the array's largest size throws lang::OutOfMemoryException.
 */
class ByteArrayOutputStream : public OutputStream {
public:
  /** Its own array, with room for initialCapacity bytes before it grows. */
  explicit ByteArrayOutputStream(int initialCapacity = 0);

  /** Writes into the caller's array, which is emptied now and never freed by the stream. */
  explicit ByteArrayOutputStream(lang::Array<unsigned char>* array);

  ~ByteArrayOutputStream() override;

  void write(const void* data, int size) override;

  /** "ByteArrayOutputStream". */
  lang::String toString() const override;

  /** Forgets the written bytes; the capacity stays. */
  void reset();

  /** Bytes written since construction or the last reset. */
  int size() const { return m_array->m_size; }

  /** The array holding the written bytes. */
  lang::Array<unsigned char>& array() { return *m_array; }
  const lang::Array<unsigned char>& array() const { return *m_array; }

private:
  lang::Array<unsigned char>* m_array;
  bool m_borrowed;

  ByteArrayOutputStream(const ByteArrayOutputStream&) = delete;
  ByteArrayOutputStream& operator=(const ByteArrayOutputStream&) = delete;
};

} // namespace io

#endif
