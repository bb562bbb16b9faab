/*
 * Decodes binary values from the wrapped stream, with the high byte first. The typed readers get
 * their bytes through readFully, which throws when the stream ends early, so they do not return
 * partly read values. Strings are stored as a 16-bit byte count followed by UTF-8 data.
 */
#include "io/DataInputStream.h"

#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/UTFConverter.h"
#include "lang/throwError.h"

#include <cstring>

namespace io {

DataInputStream::DataInputStream(InputStream* in) : FilterInputStream(in) {}

DataInputStream::~DataInputStream() {}

int DataInputStream::read(void* buffer, int size) { return FilterInputStream::read(buffer, size); }

int DataInputStream::skip(int count) { return FilterInputStream::skip(count); }

bool DataInputStream::seek(int offset, SeekMode mode) { return FilterInputStream::seek(offset, mode); }

// Makes a single read call, so a stream that returns fewer bytes than asked counts as ended.
void DataInputStream::readFully(void* buffer, int size) {
  int got = read(buffer, size);
  if (got < size)
    lang::throwError(IOException(lang::Format("Unexpected end of file in {0}.", toString())));
}

bool DataInputStream::readBoolean() {
  unsigned char b;
  readFully(&b, 1);
  return b != 0;
}

int DataInputStream::readByte() {
  unsigned char b;
  readFully(&b, 1);
  return b;
}

char DataInputStream::readChar() {
  char c;
  readFully(&c, 1);
  return c;
}

// Takes count single bytes without decoding them; a count of 0 or less gives an empty string.
lang::String DataInputStream::readChars(int count) {
  lang::String s;
  if (count > 0)
    s.reserve(count);
  for (int i = 0; i < count; ++i)
    s.append(1, readChar());
  return s;
}

double DataInputStream::readDouble() {
  unsigned char b[8];
  readFully(b, 8);
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i)
    v = (v << 8) | b[i];
  // The bits are copied rather than converted: 3F F0 followed by six zero bytes becomes 1.0.
  double d;
  std::memcpy(&d, &v, sizeof(d));
  return d;
}

float DataInputStream::readFloat() {
  unsigned char b[4];
  readFully(b, 4);
  uint32_t v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
  float f;
  std::memcpy(&f, &v, sizeof(f));
  return f;
}

int DataInputStream::readInt() {
  unsigned char b[4];
  readFully(b, 4);
  uint32_t v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
  return static_cast<int32_t>(v);
}

int DataInputStream::readShort() {
  unsigned char b[2];
  readFully(b, 2);
  // The cast through 16 bits restores the sign, so FF FE gives -2 rather than 65534.
  return static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
}

// The count is read as signed, so lengths above 32767 appear negative and are refused.
int DataInputStream::readLength() {
  int n = readShort();
  if (n < 0)
    lang::throwError(IOException(lang::Format("Invalid UTF-8 data in {0}.", toString())));
  return n;
}

lang::String DataInputStream::readUTF() {
  int n = readLength();
  if (n == 0)
    return lang::String();
  m_buffer.resize(n + 1, 0);
  readFully(m_buffer.m_a, n);
  // ASCII decodes to itself: only text with bytes from 0x80 on needs the decoder.
  const unsigned char* p = m_buffer.m_a;
  // OR-ing the bytes together leaves bit 0x80 set if any byte has it, so one comparison covers the
  // whole text.
  unsigned char high = 0;
  for (int i = 0; i < n; ++i)
    high |= p[i];
  if (high < 0x80)
    return lang::String(reinterpret_cast<const char*>(p), n);
  return lang::String(p, n, lang::UTFConverter(lang::UTFConverter::ENCODING_UTF8));
}

// Needs room for the terminating zero: 10 bytes of text require a size of at least 11. The length
// is already consumed when this throws.
void DataInputStream::readUTF(char* buffer, int size) {
  int n = readLength();
  if (n >= size)
    lang::throwError(IOException(lang::Format("Too small buffer ({0}) for UTF-8 data in {1}.", size, toString())));
  readFully(buffer, n);
  buffer[n] = 0;
}

void DataInputStream::readUTF(lang::Array<char>& out) {
  int n = readLength();
  out.resize(n + 1, 0);
  readFully(out.m_a, n);
  out.m_a[n] = 0;
}

} // namespace io
