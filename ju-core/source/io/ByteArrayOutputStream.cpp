/*
 * Collects written bytes at the end of an array that is either its own or lent by the caller;
 * m_borrowed records which, and decides whether the destructor deletes it.
 */
#include "io/ByteArrayOutputStream.h"

#include <cstring>

namespace io {

ByteArrayOutputStream::ByteArrayOutputStream(int initialCapacity)
    : m_array(new lang::Array<unsigned char>), m_borrowed(false) {
  if (initialCapacity > 0) {
    m_array->resize(initialCapacity, 0);
    m_array->resize(0, 0);
  }
}

// A lent array is emptied here, and it must outlive the stream.
ByteArrayOutputStream::ByteArrayOutputStream(lang::Array<unsigned char>* array) : m_array(array), m_borrowed(true) {
  m_array->resize(0, 0);
}

ByteArrayOutputStream::~ByteArrayOutputStream() {
  if (!m_borrowed)
    delete m_array;
}

void ByteArrayOutputStream::write(const void* data, int size) {
  if (size <= 0)
    return;
  // The old size is saved first because it is where the new bytes go.
  int start = m_array->m_size;
  m_array->resize(lang::Array<unsigned char>::grownSize(start, size), 0);
  std::memcpy(m_array->m_a + start, data, static_cast<size_t>(size));
}

lang::String ByteArrayOutputStream::toString() const { return lang::String("ByteArrayOutputStream"); }

void ByteArrayOutputStream::reset() { m_array->resize(0, 0); }

} // namespace io
