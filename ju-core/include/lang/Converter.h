#ifndef LANG_CONVERTER_H
#define LANG_CONVERTER_H

#include "lang/Object.h"

namespace lang {

/**
 * Text encoder and decoder, one code point at a time. Code points are
 * passed as int but handled as unsigned 32-bit values.
 */
class Converter : public Object {
public:
  ~Converter() override;

  /**
   * Reads one code point from the bytes src to srcEnd - 1. Returns false
   * when none can be read; *bytesUsed tells how far the caller should skip.
   */
  virtual bool decode(const void* src, const void* srcEnd, int* bytesUsed, int* codePoint) const = 0;

  /**
   * Writes one code point into the bytes dst to dstEnd - 1. Returns false
   * (with *bytesWritten 0) when the code point has no form or no room.
   */
  virtual bool encode(void* dst, void* dstEnd, int* bytesWritten, int codePoint) const = 0;
};

} // namespace lang

#endif
