#ifndef IO_OUTPUTSTREAM_H
#define IO_OUTPUTSTREAM_H

#include "lang/Object.h"
#include "lang/String.h"

namespace io {

/** Abstract byte output stream; toString() names the stream in messages. */
class OutputStream : public lang::Object {
public:
  ~OutputStream() override {}

  /** Appends size bytes; failures are thrown. */
  virtual void write(const void* data, int size) = 0;

  /** The stream's name for messages. */
  virtual lang::String toString() const = 0;
};

} // namespace io

#endif
