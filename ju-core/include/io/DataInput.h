#ifndef IO_DATAINPUT_H
#define IO_DATAINPUT_H

#include "lang/String.h"

namespace io {

/**
 * The typed big-endian read operations (see io::DataInputStream for the
 * encoding). An interface without a virtual destructor: objects are never
 * deleted through it.
 */
class DataInput {
public:
  virtual int skip(int count) = 0;
  virtual int read(void* buffer, int size) = 0;
  virtual void readFully(void* buffer, int size) = 0;
  virtual bool readBoolean() = 0;
  virtual int readByte() = 0;
  virtual char readChar() = 0;
  virtual lang::String readChars(int count) = 0;
  virtual double readDouble() = 0;
  virtual float readFloat() = 0;
  virtual int readInt() = 0;
  virtual int readShort() = 0;
  virtual lang::String readUTF() = 0;
  virtual void readUTF(char* buffer, int size) = 0;

protected:
  ~DataInput() {}
};

} // namespace io

#endif
