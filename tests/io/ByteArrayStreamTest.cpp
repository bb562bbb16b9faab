/*
 * Exercises the in-memory streams: reading, skipping and seeking over a byte block, filling that
 * block from another stream, and collecting writes into a growing array. UnsizedSource plays the
 * stream to be drained and counts its read calls, so the tests can check how the data was fetched
 * as well as what arrived. The input tests use available(), the distance to the end, to see where
 * the position stands. The output tests look straight into the array behind the stream.
 */
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileInputStream.h"
#include "io/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using io::ByteArrayInputStream;
using io::ByteArrayOutputStream;
using io::InputStream;
using testfiles::str;

namespace {

const char TEN[] = "0123456789";

// A source that cannot tell its size and delivers `total` bytes in reads of at most `size`.
class UnsizedSource : public InputStream {
public:
  // An `available` of -1 stands for an unknown size; the value is fixed and does not shrink as
  // bytes are read.
  explicit UnsizedSource(int total, int available = -1) : m_total(total), m_pos(0), m_available(available), m_reads(0) {}
  int read(void* buffer, int size) override {
    ++m_reads;
    int n = m_total - m_pos < size ? m_total - m_pos : size;
    // The pattern follows the absolute position, so a block that is lost, repeated or misplaced
    // changes the bytes.
    for (int i = 0; i < n; ++i)
      static_cast<char*>(buffer)[i] = static_cast<char>((m_pos + i) * 7);
    m_pos += n;
    return n;
  }
  bool seek(int, SeekMode) override { return false; }
  int available() const override { return m_available; }
  lang::String toString() const override { return "unsized"; }
  int reads() const { return m_reads; }

private:
  int m_total, m_pos, m_available, m_reads;
};

} // namespace

TEST(ByteArrayInputStream, ReadSkipSeekOverTenBytes) {
  ByteArrayInputStream in(TEN, 10);
  char buf[16] = {};
  EXPECT_EQ(in.read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(in.available(), 6);
  // 4 of 10 bytes are read, so a skip of 100 is cut to the 6 that remain.
  EXPECT_EQ(in.skip(100), 6);
  EXPECT_EQ(in.read(buf, 4), 0);
  EXPECT_TRUE(in.seek(-3, InputStream::SEEKMODE_END));
  EXPECT_EQ(in.read(buf, 10), 3);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_TRUE(in.seek(2, InputStream::SEEKMODE_SET));
  EXPECT_TRUE(in.seek(3, InputStream::SEEKMODE_CUR));
  EXPECT_EQ(in.read(buf, 1), 1);
  EXPECT_EQ(buf[0], '5');
}

TEST(ByteArrayInputStream, SeekOutsideTheDataFailsAndKeepsThePosition) {
  ByteArrayInputStream in(TEN, 10);
  ASSERT_TRUE(in.seek(4, InputStream::SEEKMODE_SET));
  // Targets are worked out from position 4 of 10: CUR -5 gives -1 and CUR 7 gives 11, both
  // refused, while 0 and 10 are valid. END with 0x7fffffff gives a sum that does not fit an int
  // and must not wrap into a valid position.
  struct Case {
    int offset;
    InputStream::SeekMode mode;
    bool ok;
  } cases[] = {
      {-1, InputStream::SEEKMODE_SET, false}, {11, InputStream::SEEKMODE_SET, false},
      {10, InputStream::SEEKMODE_SET, true},  {1, InputStream::SEEKMODE_END, false},
      {-11, InputStream::SEEKMODE_END, false}, {-10, InputStream::SEEKMODE_END, true},
      {-5, InputStream::SEEKMODE_CUR, false}, {7, InputStream::SEEKMODE_CUR, false},
      {-4, InputStream::SEEKMODE_CUR, true},  {6, InputStream::SEEKMODE_CUR, true},
      {0x7fffffff, InputStream::SEEKMODE_END, false}, {static_cast<int>(0x80000000u), InputStream::SEEKMODE_CUR, false},
  };
  for (const Case& c : cases) {
    // Accepted seeks move the stream, so each case starts again from 4.
    ASSERT_TRUE(in.seek(4, InputStream::SEEKMODE_SET));
    EXPECT_EQ(in.seek(c.offset, c.mode), c.ok) << c.offset << " mode " << c.mode;
    if (!c.ok) {
      EXPECT_EQ(in.available(), 6) << c.offset;
    }
  }
  EXPECT_FALSE(in.seek(0, static_cast<InputStream::SeekMode>(7)));
  char buf[4];
  EXPECT_TRUE(in.seek(0, InputStream::SEEKMODE_END));
  EXPECT_EQ(in.read(buf, 4), 0);
  EXPECT_EQ(in.skip(4), 0);
  EXPECT_EQ(in.skip(-4), 0);
  EXPECT_EQ(in.read(buf, -4), 0);
}

TEST(ByteArrayInputStream, NullDataGivesZeroBytesAndResetRefills) {
  ByteArrayInputStream in(nullptr, 5);
  ASSERT_EQ(in.available(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(in.data()[i], 0);
  // data() gives write access to the stream's own bytes, so the change shows up in the next read.
  in.data()[2] = 'x';
  char b[5];
  in.read(b, 5);
  EXPECT_EQ(b[2], 'x');

  in.reset("abc", 3);
  EXPECT_EQ(in.available(), 3);
  EXPECT_EQ(std::string(in.data(), 3), "abc");
  // Refilled from its own bytes.
  in.reset(in.data() + 1, 2);
  // The source lies inside the buffer being replaced, so its bytes must stay intact until they are
  // copied.
  EXPECT_EQ(std::string(in.data(), 2), "bc");
  in.reset(nullptr, 0);
  EXPECT_EQ(in.available(), 0);
  EXPECT_EQ(str(in.toString()), "ByteArrayInputStream");

  ByteArrayInputStream empty;
  EXPECT_EQ(empty.available(), 0);
  EXPECT_EQ(empty.read(b, 5), 0);
}

TEST(ByteArrayInputStream, DrainsAnUnsizedSourceInKilobyteReads) {
  UnsizedSource src(2500);
  ByteArrayInputStream in(src);
  EXPECT_EQ(in.available(), 2500);
  // 1024 + 1024 + 452 bytes; the short third read ends the loop.
  EXPECT_EQ(src.reads(), 3);
  for (int i = 0; i < 2500; ++i)
    ASSERT_EQ(in.data()[i], static_cast<char>(i * 7)) << i;
  EXPECT_EQ(str(in.toString()), "unsized");

  UnsizedSource exact(2048);
  ByteArrayInputStream in2(exact);
  EXPECT_EQ(in2.available(), 2048);
  EXPECT_EQ(exact.reads(), 3); // the third read delivers nothing
}

TEST(ByteArrayInputStream, DrainsASizedSourceWithOneRead) {
  // Size 0 is a known size, unlike -1, and still costs one read.
  UnsizedSource zero(0, 0);
  ByteArrayInputStream in(zero);
  EXPECT_EQ(in.available(), 0);
  EXPECT_EQ(zero.reads(), 1);

  // A short read leaves zero bytes at the end.
  UnsizedSource shortSrc(3, 6);
  ByteArrayInputStream in2(shortSrc);
  // The announced 6 sets the length even though 3 bytes arrive.
  ASSERT_EQ(in2.available(), 6);
  EXPECT_EQ(in2.data()[3], 0);
  EXPECT_EQ(in2.data()[5], 0);
}

TEST(ByteArrayInputStream, DrainedFromAFileIsNamedAfterTheFile) {
  testfiles::TempDir dir;
  std::string path = dir / "named.bin";
  testfiles::writeFile(path, "hello");
  io::FileInputStream file(path.c_str());
  ByteArrayInputStream in(file);
  EXPECT_EQ(in.available(), 5);
  EXPECT_EQ(std::string(in.data(), 5), "hello");
  EXPECT_EQ(str(in.toString()), path);
}

TEST(ByteArrayOutputStream, CollectsWritesInOrder) {
  ByteArrayOutputStream out(64);
  EXPECT_EQ(out.size(), 0);
  EXPECT_GE(out.array().m_cap, 64);
  out.write("abc", 3);
  out.write("de", 2);
  out.write("zz", 0);
  EXPECT_EQ(out.size(), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.array().m_a), 5), "abcde");
  int cap = out.array().m_cap;
  out.reset();
  EXPECT_EQ(out.size(), 0);
  // Reset drops the contents but keeps the storage for the next writes.
  EXPECT_EQ(out.array().m_cap, cap);
  EXPECT_EQ(str(out.toString()), "ByteArrayOutputStream");

  ByteArrayOutputStream grow(0);
  for (int i = 0; i < 1000; ++i) {
    unsigned char b = static_cast<unsigned char>(i);
    grow.write(&b, 1);
  }
  ASSERT_EQ(grow.size(), 1000);
  EXPECT_EQ(grow.array().m_a[999], static_cast<unsigned char>(999));
}

TEST(ByteArrayOutputStream, BorrowedArrayIsEmptiedAndOutlivesTheStream) {
  lang::Array<unsigned char> mine;
  // Made non-empty so that the emptying by the constructor can be seen.
  mine.resize(7, 9);
  {
    ByteArrayOutputStream out(&mine);
    EXPECT_EQ(mine.m_size, 0);
    out.write("xy", 2);
  }
  // The stream is gone here; the array belongs to the caller and still holds what was written.
  ASSERT_EQ(mine.m_size, 2);
  EXPECT_EQ(mine.m_a[0], 'x');
  EXPECT_EQ(mine.m_a[1], 'y');
}
