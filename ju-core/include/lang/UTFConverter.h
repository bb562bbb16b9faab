#ifndef LANG_UTFCONVERTER_H
#define LANG_UTFCONVERTER_H

#include "lang/Converter.h"

namespace lang {

/** Converter for ASCII, UTF-8, UTF-16 and UTF-32 in both byte orders. */
class UTFConverter : public Converter {
public:
  enum EncodingType {
    ENCODING_UNKNOWN = 0,
    /** One byte per code point (decoding takes any byte, encoding only below 128). */
    ENCODING_ASCII = 1,
    ENCODING_UTF8 = 2,
    /** Machine byte order; stored as ENCODING_UTF16_LE. */
    ENCODING_UTF16 = 3,
    ENCODING_UTF16_BE = 4,
    ENCODING_UTF16_LE = 5,
    /** Machine byte order; stored as ENCODING_UTF32_LE. */
    ENCODING_UTF32 = 6,
    ENCODING_UTF32_BE = 7,
    ENCODING_UTF32_LE = 8
  };

  explicit UTFConverter(EncodingType type);

  bool decode(const void* src, const void* srcEnd, int* bytesUsed, int* codePoint) const override;
  bool encode(void* dst, void* dstEnd, int* bytesWritten, int codePoint) const override;

  EncodingType encoding() const { return m_type; }

private:
  EncodingType m_type;
};

} // namespace lang

#endif
