/*
 * Converts single code points between int values and bytes in ASCII, UTF-8, UTF-16 or UTF-32. The
 * constructor settles the byte order once; decode and encode then switch on m_type and reach
 * 16-bit and 32-bit units through the small read and write helpers. Each call handles one
 * character and keeps no state, so a caller walks a buffer by advancing by the count it gets back.
 * On failure the code point or the destination is left unwritten, while the count is still set.
 */
#include "lang/UTFConverter.h"
#include <cstdint>

namespace lang {

namespace {

typedef std::uint8_t byte;

unsigned read16(const byte* p, bool bigEndian) {
  return bigEndian ? (unsigned(p[0]) << 8) | p[1] : (unsigned(p[1]) << 8) | p[0];
}

void write16(byte* p, unsigned v, bool bigEndian) {
  if (bigEndian) {
    p[0] = byte(v >> 8);
    p[1] = byte(v);
  } else {
    p[0] = byte(v);
    p[1] = byte(v >> 8);
  }
}

std::uint32_t read32(const byte* p, bool bigEndian) {
  if (bigEndian)
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
  return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

void write32(byte* p, std::uint32_t v, bool bigEndian) {
  // i counts from the top byte: shift 24 for i = 0, which lands in p[0] for big-endian and p[3]
  // for little-endian.
  for (int i = 0; i < 4; ++i)
    p[bigEndian ? i : 3 - i] = byte(v >> (24 - 8 * i));
}

} // namespace

UTFConverter::UTFConverter(EncodingType type) : m_type(type) {
  // The machine is little-endian: the native forms are the little-endian ones.
  if (m_type == ENCODING_UTF16)
    m_type = ENCODING_UTF16_LE;
  else if (m_type == ENCODING_UTF32)
    m_type = ENCODING_UTF32_LE;
}

// Returns false with *bytesUsed 0 when the input is too short for one code unit or the type is
// unknown, and with 1 or 2 when a lead byte is invalid or a sequence is cut off, so a caller can
// step over it. A srcEnd at or before src counts as empty input.
bool UTFConverter::decode(const void* src, const void* srcEnd, int* bytesUsed, int* codePoint) const {
  const byte* s = static_cast<const byte*>(src);
  const byte* e = static_cast<const byte*>(srcEnd);
  const long avail = s < e ? static_cast<long>(e - s) : 0;
  *bytesUsed = 0;
  switch (m_type) {
  case ENCODING_ASCII:
    if (avail < 1)
      return false;
    *codePoint = s[0];
    *bytesUsed = 1;
    return true;

  case ENCODING_UTF8: {
    if (avail < 1)
      return false;
    const byte b = s[0];
    if (b < 0x80) {
      *codePoint = b;
      *bytesUsed = 1;
      return true;
    }
    int n;
    std::uint32_t cp;
    if ((b & 0xE0) == 0xC0) {
      n = 2;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      n = 3;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      n = 4;
      cp = b & 0x07;
    } else {
      // 10xxxxxx or 11111xxx
      *bytesUsed = 1;
      return false;
    }
    if (avail < n) {
      *bytesUsed = 1;
      return false;
    }
    // Each further byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
    for (int i = 1; i < n; ++i)
      cp = (cp << 6) | (s[i] & 0x3F);
    *codePoint = static_cast<int>(cp);
    *bytesUsed = n;
    return true;
  }

  case ENCODING_UTF16_BE:
  case ENCODING_UTF16_LE: {
    const bool be = m_type == ENCODING_UTF16_BE;
    if (avail < 2)
      return false;
    const unsigned high = read16(s, be);
    if ((high & 0xFC00) != 0xD800) {
      *codePoint = static_cast<int>(high);
      *bytesUsed = 2;
      return true;
    }
    if (avail < 4) {
      *bytesUsed = 2;
      return false;
    }
    // The constant below is (0xD800 << 10) + 0xDC00 - 0x10000, which strips both surrogate marks
    // and adds the offset in one subtraction: D83D DE00 gives 0x1F600.
    const unsigned low = read16(s + 2, be);
    *codePoint = static_cast<int>((high << 10) + low - 56613888u);
    *bytesUsed = 4;
    return true;
  }

  case ENCODING_UTF32_BE:
  case ENCODING_UTF32_LE:
    if (avail < 4)
      return false;
    *codePoint = static_cast<int>(read32(s, m_type == ENCODING_UTF32_BE));
    *bytesUsed = 4;
    return true;

  default:
    return false;
  }
}

bool UTFConverter::encode(void* dst, void* dstEnd, int* bytesWritten, int codePoint) const {
  byte* d = static_cast<byte*>(dst);
  byte* e = static_cast<byte*>(dstEnd);
  const long room = d < e ? static_cast<long>(e - d) : 0;
  // Code points are unsigned 32-bit values.
  const std::uint32_t cp = static_cast<std::uint32_t>(codePoint);
  *bytesWritten = 0;
  switch (m_type) {
  case ENCODING_ASCII:
    if (cp >= 0x80 || room < 1)
      return false;
    d[0] = byte(cp);
    *bytesWritten = 1;
    return true;

  case ENCODING_UTF8: {
    // The length is settled before the room check, so a sequence that does not fit leaves no
    // partial bytes behind.
    int n;
    if (cp < 0x80)
      n = 1;
    else if (cp < 0x800)
      n = 2;
    else if (cp <= 0xFFFF)
      n = 3;
    else if (cp <= 0x1FFFFF)
      n = 4;
    else
      return false;
    if (room < n)
      return false;
    switch (n) {
    case 1:
      d[0] = byte(cp);
      break;
    case 2:
      d[0] = byte(0xC0 | (cp >> 6));
      d[1] = byte(0x80 | (cp & 0x3F));
      break;
    case 3:
      d[0] = byte(0xE0 | (cp >> 12));
      d[1] = byte(0x80 | ((cp >> 6) & 0x3F));
      d[2] = byte(0x80 | (cp & 0x3F));
      break;
    default:
      d[0] = byte(0xF0 | (cp >> 18));
      d[1] = byte(0x80 | ((cp >> 12) & 0x3F));
      d[2] = byte(0x80 | ((cp >> 6) & 0x3F));
      d[3] = byte(0x80 | (cp & 0x3F));
      break;
    }
    *bytesWritten = n;
    return true;
  }

  case ENCODING_UTF16_BE:
  case ENCODING_UTF16_LE: {
    const bool be = m_type == ENCODING_UTF16_BE;
    if (cp < 0x10000) {
      if (room < 2)
        return false;
      write16(d, cp, be);
      *bytesWritten = 2;
      return true;
    }
    // Beyond U+10FFFF a surrogate pair cannot hold the value.
    if (cp > 0x10FFFF || room < 4)
      return false;
    // 0xD7C0 is 0xD800 - (0x10000 >> 10), so the offset needs no separate step: 0x1F600 gives
    // 0x7D, hence D83D, then DE00.
    write16(d, 0xD7C0 + (cp >> 10), be);
    write16(d + 2, 0xDC00 | (cp & 0x3FF), be);
    *bytesWritten = 4;
    return true;
  }

  case ENCODING_UTF32_BE:
  case ENCODING_UTF32_LE:
    if (room < 4)
      return false;
    write32(d, cp, m_type == ENCODING_UTF32_BE);
    *bytesWritten = 4;
    return true;

  default:
    return false;
  }
}

} // namespace lang
