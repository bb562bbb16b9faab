#ifndef IO_DATAINPUTSTREAM_H
#define IO_DATAINPUTSTREAM_H

#include "io/DataInput.h"
#include "io/FilterInputStream.h"
#include "lang/Array.h"

namespace io {

/**
 * Reads the engine's big-endian values from a borrowed stream:
 * boolean (1 byte, non-zero is true), byte (unsigned), char (signed),
 * short (2, sign-extended), int and float (4), double (8), and strings as
 * a signed 16-bit byte length followed by that many bytes of UTF-8.
 *
 * Failures throw io::IOException naming the wrapped stream:
 * "Unexpected end of file in {0}.", "Invalid UTF-8 data in {0}." (negative
 * string length), "Too small buffer ({0}) for UTF-8 data in {1}.".
 * Bytes consumed before a failure are not given back.
 */
class DataInputStream : public FilterInputStream, public DataInput {
public:
  explicit DataInputStream(InputStream* in);
  ~DataInputStream() override;

  int read(void* buffer, int size) override;
  int skip(int count) override;
  bool seek(int offset, SeekMode mode) override;

  /** Exactly one read of size bytes; fewer throws "Unexpected end of file in {0}.". */
  virtual void readFully(void* buffer, int size) override;
  virtual bool readBoolean() override;
  virtual int readByte() override;
  virtual char readChar() override;
  /** count single bytes, not decoded. */
  virtual lang::String readChars(int count) override;
  virtual double readDouble() override;
  virtual float readFloat() override;
  virtual int readInt() override;
  virtual int readShort() override;
  /** A length-prefixed UTF-8 string, decoded (malformed bytes dropped). */
  virtual lang::String readUTF() override;
  /** The raw bytes of a string and a zero byte; the length must be below size. */
  virtual void readUTF(char* buffer, int size) override;
  /** The raw bytes of a string into out (length + 1 bytes, the last one zero). */
  void readUTF(lang::Array<char>& out);

private:
  lang::Array<unsigned char> m_buffer;

  int readLength();
};

} // namespace io

#endif
