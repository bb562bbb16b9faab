/*
 * Checks the conversion of text between lang::String and bytes in UTF-8, UTF-16, UTF-32 and ASCII.
 * The two table tests go through small helpers that use String's constructor and getBytes, so they
 * cover whole texts, and they compare results byte by byte. The last test calls the converter
 * directly on single code points and also checks the byte counts it reports on success and
 * failure. Input without a valid form is expected to be left out of the text, not to raise an
 * error.
 */
#include "lang/String.h"
#include "lang/UTFConverter.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using lang::String;
using lang::UTFConverter;

namespace {

typedef std::vector<unsigned char> Bytes;

String decode(const Bytes& b, UTFConverter::EncodingType type) {
  return String(b.data(), static_cast<int>(b.size()), UTFConverter(type));
}

// Works in two passes: the first call has no buffer and returns the size needed, the second fills
// a buffer of exactly that size. Both must report the same count, otherwise the calling test fails
// here.
Bytes encode(const String& s, UTFConverter::EncodingType type) {
  const int n = s.getBytes(nullptr, 0, UTFConverter(type));
  Bytes out(static_cast<size_t>(n));
  EXPECT_EQ(n, s.getBytes(out.data(), n, UTFConverter(type)));
  return out;
}

// Takes the range from length() and not from the terminator, so a zero byte inside the string
// would still take part in the comparison.
Bytes bytesOf(const String& s) { return Bytes(s.c_str(), s.c_str() + s.length()); }

} // namespace

TEST(UTFConverter, NativeFormsAreLittleEndian) {
  EXPECT_EQ(UTFConverter::ENCODING_UTF16_LE, UTFConverter(UTFConverter::ENCODING_UTF16).encoding());
  EXPECT_EQ(UTFConverter::ENCODING_UTF32_LE, UTFConverter(UTFConverter::ENCODING_UTF32).encoding());
  EXPECT_EQ(UTFConverter::ENCODING_UTF8, UTFConverter(UTFConverter::ENCODING_UTF8).encoding());
}

// Each row gives input bytes, their encoding and the UTF-8 bytes expected in the String. For
// example, D8 3D DE 00 in big endian is the pair D83D DE00: 0x10000 + 0x3D * 0x400 + 0x200 =
// 0x1F600, which UTF-8 writes as F0 9F 98 80.
TEST(UTFConverter, DecodeTable) {
  const struct {
    Bytes input;
    UTFConverter::EncodingType type;
    Bytes utf8;
  } cases[] = {
      // Invalid bytes are dropped one at a time.
      {{0x41, 0x80, 0x42}, UTFConverter::ENCODING_UTF8, {0x41, 0x42}},
      {{0xC3, 0xA9}, UTFConverter::ENCODING_UTF8, {0xC3, 0xA9}},
      {{0x41, 0xE2, 0x82}, UTFConverter::ENCODING_UTF8, {0x41}},
      {{0xF8, 0x41, 0xFF}, UTFConverter::ENCODING_UTF8, {0x41}},
      // Overlong forms are accepted and written canonically.
      {{0xC1, 0x81}, UTFConverter::ENCODING_UTF8, {0x41}},
      {{0x3D, 0xD8, 0x00, 0xDE}, UTFConverter::ENCODING_UTF16_LE, {0xF0, 0x9F, 0x98, 0x80}},
      {{0xD8, 0x3D, 0xDE, 0x00}, UTFConverter::ENCODING_UTF16_BE, {0xF0, 0x9F, 0x98, 0x80}},
      {{0x41, 0x00, 0xE9, 0x00}, UTFConverter::ENCODING_UTF16, {0x41, 0xC3, 0xA9}},
      // A lone low surrogate passes through. A cut-off high surrogate fails and the walk moves on
      // by one byte, so 0xD8 0x42 is read as the unit U+42D8.
      {{0x00, 0xDC}, UTFConverter::ENCODING_UTF16_LE, {0xED, 0xB0, 0x80}},
      {{0x41, 0x00, 0x3D, 0xD8, 0x42}, UTFConverter::ENCODING_UTF16_LE, {0x41, 0xE4, 0x8B, 0x98}},
      {{0x41, 0x00, 0x3D}, UTFConverter::ENCODING_UTF16_LE, {0x41}},
      {{0x41, 0x00, 0x00, 0x00, 0x00, 0xF6, 0x01, 0x00}, UTFConverter::ENCODING_UTF32_LE, {0x41, 0xF0, 0x9F, 0x98, 0x80}},
      {{0x00, 0x01, 0xF6, 0x00}, UTFConverter::ENCODING_UTF32_BE, {0xF0, 0x9F, 0x98, 0x80}},
      // Code points beyond 0x1FFFFF (also the "negative" ones) have no UTF-8 form.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0, 0, 0}, UTFConverter::ENCODING_UTF32_LE, {0x41}},
      {{0x00, 0x00, 0x20, 0x00}, UTFConverter::ENCODING_UTF32_LE, {}},
      {{0xE9, 0x41}, UTFConverter::ENCODING_ASCII, {0xC3, 0xA9, 0x41}},
      {{0x41, 0x42}, static_cast<UTFConverter::EncodingType>(9), {}},
      {{}, UTFConverter::ENCODING_UTF8, {}},
  };
  // Names the failing row in the output, since the rows have no text of their own.
  int i = 0;
  for (const auto& c : cases) {
    const String s = decode(c.input, c.type);
    EXPECT_EQ(c.utf8, bytesOf(s)) << "case " << i;
    // The terminator must follow the last byte even when nothing could be decoded and the length
    // is 0.
    EXPECT_EQ(0, s.c_str()[s.length()]);
    ++i;
  }
}

TEST(UTFConverter, EncodeTable) {
  // One character for each UTF-8 length from one to four bytes, so the last one also needs a
  // surrogate pair in UTF-16.
  const String text("A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"); // A, e acute, euro, U+1F600
  EXPECT_EQ((Bytes{0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}),
            encode(text, UTFConverter::ENCODING_UTF16_LE));
  EXPECT_EQ((Bytes{0x00, 0x41, 0x00, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}),
            encode(text, UTFConverter::ENCODING_UTF16_BE));
  EXPECT_EQ((Bytes{0x41, 0, 0, 0, 0xE9, 0, 0, 0, 0xAC, 0x20, 0, 0, 0x00, 0xF6, 0x01, 0}),
            encode(text, UTFConverter::ENCODING_UTF32_LE));
  EXPECT_EQ((Bytes{0, 0, 0, 0x41, 0, 0, 0, 0xE9, 0, 0, 0x20, 0xAC, 0, 0x01, 0xF6, 0x00}),
            encode(text, UTFConverter::ENCODING_UTF32_BE));
  // ASCII leaves out what it cannot hold.
  EXPECT_EQ((Bytes{0x41}), encode(text, UTFConverter::ENCODING_ASCII));
  EXPECT_EQ(bytesOf(text), encode(text, UTFConverter::ENCODING_UTF8));
  // Undecodable bytes of the string are skipped.
  EXPECT_EQ((Bytes{0x41, 0x00, 0x42, 0x00}), encode(String("A\x80" "B"), UTFConverter::ENCODING_UTF16_LE));
}

TEST(UTFConverter, GetBytesCutsButReportsFullLength) {
  char buf[3] = {0, 0, 0};
  // Four characters of two bytes make 8, the size reported although 3 bytes fit. The cut falls
  // inside the second unit: 61 00 62 is written and the high byte of 'b' is lost.
  EXPECT_EQ(8, String("abcd").getBytes(buf, 3, UTFConverter(UTFConverter::ENCODING_UTF16_LE)));
  EXPECT_EQ('a', buf[0]);
  EXPECT_EQ(0, buf[1]);
  EXPECT_EQ('b', buf[2]);
}

TEST(UTFConverter, SingleCodePoints) {
  const UTFConverter utf8(UTFConverter::ENCODING_UTF8);
  unsigned char out[8];
  int written = -1;
  // The rows sit on both sides of each change in UTF-8 length, up to 0x1FFFFF, the largest value
  // that the 21 payload bits of four bytes can hold. A length of 0 means that encode must refuse
  // the value.
  const struct {
    unsigned cp;
    int length;
  } cases[] = {{0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x1FFFFF, 4}, {0x200000, 0},
               {0xFFFFFFFFu, 0}, {0x80000000u, 0}};
  for (const auto& c : cases) {
    // The cast turns the two largest values into negative ints, which must be refused like the
    // ones that are too large.
    const bool ok = utf8.encode(out, out + 8, &written, static_cast<int>(c.cp));
    EXPECT_EQ(c.length > 0, ok) << std::hex << c.cp;
    EXPECT_EQ(c.length, written) << std::hex << c.cp;
  }
  // Too little room.
  EXPECT_FALSE(utf8.encode(out, out + 1, &written, 0xE9));
  // A failed encode resets the count, so the result of an earlier call does not linger in it.
  EXPECT_EQ(0, written);

  const UTFConverter utf16(UTFConverter::ENCODING_UTF16_LE);
  // 0x10000 is the first value that needs a surrogate pair, so three bytes are one too few.
  EXPECT_FALSE(utf16.encode(out, out + 3, &written, 0x10000));
  EXPECT_FALSE(utf16.encode(out, out + 1, &written, 0x41));
  // Beyond U+10FFFF a surrogate pair cannot hold the value.
  EXPECT_FALSE(utf16.encode(out, out + 8, &written, 0x110000));
  EXPECT_FALSE(utf16.encode(out, out + 8, &written, -1));

  int used = -1;
  int cp = 0;
  const unsigned char two[] = {0xC3};
  EXPECT_FALSE(utf8.decode(two, two + 1, &used, &cp));
  // A lead byte without its continuation reports one byte used, while empty input reports none.
  EXPECT_EQ(1, used);
  EXPECT_FALSE(utf8.decode(two, two, &used, &cp));
  EXPECT_EQ(0, used);
  const unsigned char high[] = {0x3D, 0xD8, 0x41};
  EXPECT_FALSE(utf16.decode(high, high + 3, &used, &cp));
  // A complete high surrogate counts as two bytes used even though its partner is cut off. With
  // less than one whole unit, as in the next call, the count is 0.
  EXPECT_EQ(2, used);
  EXPECT_FALSE(utf16.decode(high, high + 1, &used, &cp));
  EXPECT_EQ(0, used);
  const UTFConverter utf32(UTFConverter::ENCODING_UTF32_LE);
  const unsigned char neg[] = {0xFF, 0xFF, 0xFF, 0xFF};
  // UTF-32 passes the 32 bits through without a range check, so -1 survives decoding and encoding
  // here although UTF-8 and UTF-16 refuse it.
  EXPECT_TRUE(utf32.decode(neg, neg + 4, &used, &cp));
  EXPECT_EQ(0xFFFFFFFFu, static_cast<unsigned>(cp));
  EXPECT_TRUE(utf32.encode(out, out + 4, &written, cp));
  EXPECT_EQ(0xFF, out[3]);
  EXPECT_FALSE(utf32.decode(neg, neg + 3, &used, &cp));
  EXPECT_EQ(0, used);
  const UTFConverter ascii(UTFConverter::ENCODING_ASCII);
  // Encoding to ASCII stops at 0x7F, whereas decoding in the table above accepts the byte E9 as
  // U+00E9. The two directions are not symmetric.
  EXPECT_FALSE(ascii.encode(out, out + 4, &written, 0x80));
  EXPECT_FALSE(ascii.encode(out, out + 4, &written, -1));
}
