/*
 * Fixes the byte format shared by the data streams: multi-byte numbers have the high byte first,
 * and a UTF string is a two-byte length followed by its bytes. Written values land in a
 * ByteArrayOutputStream, whose bytes are compared directly or handed to a DataInputStream. Values
 * carry no type marks, so reads must follow the order of the writes. The rest covers length
 * limits, broken strings and early ends of data, together with the byte counts left afterwards.
 */
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/DataInputStream.h"
#include "io/DataOutputStream.h"
#include "io/FileInputStream.h"
#include "io/IOException.h"
#include "io/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using io::ByteArrayInputStream;
using io::ByteArrayOutputStream;
using io::DataInputStream;
using io::DataOutputStream;
using testfiles::str;

namespace {

std::vector<unsigned char> bytesOf(const ByteArrayOutputStream& out) {
  return std::vector<unsigned char>(out.array().m_a, out.array().m_a + out.array().m_size);
}

// Runs the callback on a fresh stream and returns a copy of the bytes, which outlives it. Each
// layout check made this way also compares the writer's count with the bytes that arrived.
template <class F>
std::vector<unsigned char> written(F write) {
  ByteArrayOutputStream out(0);
  DataOutputStream d(&out);
  write(d);
  EXPECT_EQ(d.bytesWritten(), out.size());
  return bytesOf(out);
}

typedef std::vector<unsigned char> Bytes;

} // namespace

TEST(DataOutputStream, ByteLayouts) {
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeInt(256); }), (Bytes{0, 0, 1, 0}));
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeInt(-2); }), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeShort(-2); }), (Bytes{0xFF, 0xFE}));
  // Only the low 16 bits go out: 0x12345 becomes 0x2345. writeByte keeps the low 8 in the same
  // way.
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeShort(0x12345); }), (Bytes{0x23, 0x45}));
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeByte(0x1FF); }), (Bytes{0xFF}));
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeChar(-1); }), (Bytes{0xFF}));
  EXPECT_EQ(written([](DataOutputStream& d) {
              d.writeBoolean(true);
              d.writeBoolean(false);
            }),
            (Bytes{1, 0}));
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeFloat(1.0f); }), (Bytes{0x3F, 0x80, 0, 0}));
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeDouble(1.0); }), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeUTF("abc"); }), (Bytes{0, 3, 'a', 'b', 'c'}));
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeUTF(""); }), (Bytes{0, 0}));
  // No length goes in front, so the reader has to know the count, as in readChars(3).
  EXPECT_EQ(written([](DataOutputStream& d) { d.writeChars("xyz"); }), (Bytes{'x', 'y', 'z'}));
}

TEST(DataInputStream, ReadsTheSameBytesAsShortByteAndChar) {
  const char data[] = {'\xFF', '\xFE'};
  {
    ByteArrayInputStream in(data, 2);
    DataInputStream d(&in);
    EXPECT_EQ(d.readShort(), -2);
  }
  {
    ByteArrayInputStream in(data, 2);
    DataInputStream d(&in);
    // Bytes come back unsigned, while readChar below gives the same 0xFF as -1.
    EXPECT_EQ(d.readByte(), 255);
    EXPECT_EQ(d.readByte(), 254);
  }
  {
    ByteArrayInputStream in(data, 2);
    DataInputStream d(&in);
    EXPECT_EQ(d.readChar(), -1);
    EXPECT_EQ(d.readChar(), -2);
  }
  {
    const char b[] = {0, 0, 1, 0, 2, 0};
    ByteArrayInputStream in(b, 6);
    DataInputStream d(&in);
    EXPECT_EQ(d.readInt(), 256);
    EXPECT_TRUE(d.readBoolean());
    EXPECT_FALSE(d.readBoolean());
  }
}

TEST(DataStreams, RoundTripOfEveryType) {
  ByteArrayOutputStream out(0);
  DataOutputStream w(&out);
  w.writeBoolean(true);
  w.writeByte(200);
  w.writeChar('q');
  w.writeShort(-32768);
  w.writeInt(std::numeric_limits<int>::min());
  w.writeFloat(-3.25f);
  w.writeDouble(std::nan(""));
  w.writeDouble(1e300);
  w.writeUTF("h\xC3\xA9llo");
  w.writeChars("raw");

  ByteArrayInputStream in(out.array().m_a, out.size());
  DataInputStream r(&in);
  EXPECT_TRUE(r.readBoolean());
  EXPECT_EQ(r.readByte(), 200);
  EXPECT_EQ(r.readChar(), 'q');
  EXPECT_EQ(r.readShort(), -32768);
  EXPECT_EQ(r.readInt(), std::numeric_limits<int>::min());
  EXPECT_EQ(r.readFloat(), -3.25f);
  // NaN is not equal to itself, so it needs isnan.
  EXPECT_TRUE(std::isnan(r.readDouble()));
  EXPECT_EQ(r.readDouble(), 1e300);
  EXPECT_EQ(str(r.readUTF()), "h\xC3\xA9llo");
  EXPECT_EQ(str(r.readChars(3)), "raw");
  EXPECT_EQ(str(r.readChars(0)), "");
  EXPECT_EQ(r.bytesRead(), out.size());
  EXPECT_EQ(r.available(), 0);
}

TEST(DataOutputStream, StringLengthLimits) {
  ByteArrayOutputStream out(0);
  DataOutputStream w(&out);
  // 65534 is 0xFFFE, the prefix checked below, and with the two length bytes makes 65536. One byte
  // more would need 0xFFFF, which is refused.
  std::string longest(65534, 'a');
  longest[1000] = 'b';
  longest[65533] = 'z';
  w.writeUTF(longest.c_str());
  ASSERT_EQ(out.size(), 65536);
  EXPECT_EQ(out.array().m_a[0], 0xFF);
  EXPECT_EQ(out.array().m_a[1], 0xFE);
  EXPECT_EQ(out.array().m_a[2 + 1000], 'b');
  EXPECT_EQ(out.array().m_a[2 + 65533], 'z');

  out.reset();
  std::string tooLong(65535, 'a');
  EXPECT_THROW_MSG(w.writeUTF(tooLong.c_str()), io::IOException, "Too long UTF-8 string to write to ByteArrayOutputStream");
  // The length is checked before anything is written, so no stray prefix is left in the output.
  EXPECT_EQ(out.size(), 0);
}

TEST(DataInputStream, StringErrors) {
  {
    // The prefix 0x8000 is turned down as invalid; the missing string bytes are not what is
    // reported.
    const char b[] = {'\x80', 0};
    ByteArrayInputStream in(b, 2);
    DataInputStream d(&in);
    EXPECT_THROW_MSG(d.readUTF(), io::IOException, "Invalid UTF-8 data in ByteArrayInputStream.");
  }
  {
    const char b[] = {0, 0, 'x'};
    ByteArrayInputStream in(b, 3);
    DataInputStream d(&in);
    EXPECT_EQ(str(d.readUTF()), "");
    EXPECT_EQ(d.bytesRead(), 2);
  }
  {
    const char b[] = {0, 4, 'a', 'b', 'c', 'd'};
    ByteArrayInputStream in(b, 6);
    DataInputStream d(&in);
    // 4 bytes and the closing zero need 5.
    char buf[4];
    EXPECT_THROW_MSG(d.readUTF(buf, 4), io::IOException, "Too small buffer (4) for UTF-8 data in ByteArrayInputStream.");
    EXPECT_EQ(d.bytesRead(), 2); // the string's bytes stay unread
  }
  {
    const char b[] = {0, 3, 'a', 'b', 'c'};
    ByteArrayInputStream in(b, 5);
    DataInputStream d(&in);
    // The fill of 'x' shows that the closing zero is written: 3 + 1 uses the buffer exactly.
    char buf[4] = {'x', 'x', 'x', 'x'};
    d.readUTF(buf, 4);
    EXPECT_STREQ(buf, "abc");
  }
  {
    const char b[] = {0, 3, 'a', 'b', 'c', '\xFF', '\xFF'};
    ByteArrayInputStream in(b, 7);
    DataInputStream d(&in);
    lang::Array<char> out;
    d.readUTF(out);
    // The array's size includes the closing zero.
    ASSERT_EQ(out.m_size, 4);
    EXPECT_STREQ(out.m_a, "abc");
    EXPECT_THROW_MSG(d.readUTF(out), io::IOException, "Invalid UTF-8 data in ByteArrayInputStream.");
    char buf[8];
    // Only the two 0xFF bytes, the same bad prefix for the buffer variant.
    ByteArrayInputStream in2(b + 5, 2);
    DataInputStream d2(&in2);
    EXPECT_THROW_MSG(d2.readUTF(buf, 8), io::IOException, "Invalid UTF-8 data in ByteArrayInputStream.");
  }
  {
    // Malformed UTF-8 bytes are dropped by the decoder.
    const char b[] = {0, 3, 'A', '\x80', 'B'};
    ByteArrayInputStream in(b, 5);
    DataInputStream d(&in);
    EXPECT_EQ(str(d.readUTF()), "AB");
  }
  {
    // A length beyond the data.
    const char b[] = {0x7F, '\xFF', 'a'};
    // 0x7FFF is accepted as a length of 32767, but one byte follows, so the error is the end of
    // the data.
    ByteArrayInputStream in(b, 3);
    DataInputStream d(&in);
    EXPECT_THROW_MSG(d.readUTF(), io::IOException, "Unexpected end of file in ByteArrayInputStream.");
  }
}

TEST(DataInputStream, EndOfDataConsumesAndCountsWhatWasThere) {
  const char b[] = {1, 2, 3};
  ByteArrayInputStream in(b, 3);
  DataInputStream d(&in);
  // An int needs 4 bytes. The 3 present are consumed before the failure, so even a one-byte read
  // fails afterwards.
  EXPECT_THROW_MSG(d.readInt(), io::IOException, "Unexpected end of file in ByteArrayInputStream.");
  EXPECT_EQ(d.bytesRead(), 3);
  EXPECT_EQ(d.available(), 0);
  EXPECT_THROW(d.readByte(), io::IOException);
  EXPECT_THROW(d.readDouble(), io::IOException);
  EXPECT_THROW(d.readChars(1), io::IOException);
}

TEST(DataInputStream, ReadsLongCharRuns) {
  std::string text(300, ' ');
  for (int i = 0; i < 300; ++i)
    text[i] = static_cast<char>('a' + i % 26);
  ByteArrayInputStream in(text.data(), 300);
  DataInputStream d(&in);
  EXPECT_EQ(str(d.readChars(300)), text);
}

TEST(DataInputStream, OverAFileStreamNamesTheFileAndCounts) {
  testfiles::TempDir dir;
  std::string path = dir / "values.bin";
  // The length 8 is given because of the zero bytes, and "\x02" is split from "ab" because a and b
  // are hex digits and would join the escape. The last byte is left for the failing readShort.
  testfiles::writeFile(path, std::string("\0\0\0\x2a\0\x02" "ab", 8) + "\x01");
  io::FileInputStream file(path.c_str());
  DataInputStream d(&file);
  EXPECT_EQ(d.readInt(), 42);
  EXPECT_EQ(str(d.readUTF()), "ab");
  EXPECT_EQ(d.bytesRead(), 8);
  EXPECT_EQ(str(d.toString()), path);
  EXPECT_THROW_MSG(d.readShort(), io::IOException, "Unexpected end of file in " + path + ".");

  // Through the interface.
  ASSERT_TRUE(d.seek(0, io::InputStream::SEEKMODE_SET));
  io::DataInput& di = d;
  EXPECT_EQ(di.readInt(), 42);
  // Passes over the string's length prefix.
  EXPECT_EQ(di.skip(2), 2);
  char two[2];
  EXPECT_EQ(di.read(two, 2), 2);
  // 4 + 2 + 2: the count starts again with the seek to 0, and skipped bytes are included.
  EXPECT_EQ(d.bytesRead(), 8);
}
