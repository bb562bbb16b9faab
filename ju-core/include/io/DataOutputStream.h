#ifndef IO_DATAOUTPUTSTREAM_H
#define IO_DATAOUTPUTSTREAM_H

#include "io/DataOutput.h"
#include "io/FilterOutputStream.h"

namespace io {

/**
 * Writes the engine's big-endian values (the mirror of io::DataInputStream)
 * to a borrowed stream. Every write goes through the virtual write(), so
 * bytesWritten() counts them all. A string of 65535 bytes or more throws
 * io::IOException "Too long UTF-8 string to write to {0}" before anything
 * is written.
 */
class DataOutputStream : public FilterOutputStream, public DataOutput {
public:
  explicit DataOutputStream(OutputStream* out);
  ~DataOutputStream() override;

  virtual void writeBoolean(bool v) override;
  virtual void writeByte(int v) override;
  virtual void writeChar(char v) override;
  /** One byte per byte of s, no length. */
  virtual void writeChars(const lang::String& s) override;
  virtual void writeDouble(double v) override;
  virtual void writeFloat(float v) override;
  virtual void writeInt(int v) override;
  virtual void writeShort(int v) override;
  /** 16-bit byte length, then the bytes of s (at most 65534). */
  virtual void writeUTF(const lang::String& s) override;

  /** The longest string writeUTF accepts, in bytes. */
  static constexpr int MAX_UTF_LENGTH = 65534;
};

} // namespace io

#endif
