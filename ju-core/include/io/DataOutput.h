#ifndef IO_DATAOUTPUT_H
#define IO_DATAOUTPUT_H

#include "lang/String.h"

namespace io {

/**
 * The typed big-endian write operations (see io::DataOutputStream for the
 * encoding). An interface without a virtual destructor.
 */
class DataOutput {
public:
  virtual void writeBoolean(bool v) = 0;
  virtual void writeByte(int v) = 0;
  virtual void writeChar(char v) = 0;
  virtual void writeChars(const lang::String& s) = 0;
  virtual void writeDouble(double v) = 0;
  virtual void writeFloat(float v) = 0;
  virtual void writeInt(int v) = 0;
  virtual void writeShort(int v) = 0;
  virtual void writeUTF(const lang::String& s) = 0;

protected:
  ~DataOutput() {}
};

} // namespace io

#endif
