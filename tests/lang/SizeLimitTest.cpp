// Growth at the largest sizes: arrays, byte streams and strings refuse to
// grow beyond what an int counts, with lang::OutOfMemoryException, and stay
// as they were. The containers are put at those sizes by setting their
// public fields (nothing is allocated); every growth is refused before it
// touches the storage.
#include "io/ByteArrayOutputStream.h"
#include "lang/Array.h"
#include "lang/OutOfMemoryException.h"
#include "lang/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace {

/** An array that claims size elements of capacity cap without storage; emptied again at the end. */
template <class T>
struct FakeSize {
  lang::Array<T>& a;
  FakeSize(lang::Array<T>& array, int size, int cap) : a(array) {
    a.m_size = size;
    a.m_cap = cap;
  }
  ~FakeSize() {
    a.m_size = 0;
    a.m_cap = 0;
  }
};

/**
 * A UTF-16 text of more units than fit an int count of bytes, in memory that
 * repeats one block of 'a' units (16 MiB resident for more than 2 GiB) and
 * ends with a zero unit. valid() is false where the memory cannot be mapped.
 */
class RepeatedText {
public:
  static const size_t BLOCK = 16 << 20;
  static const size_t BLOCKS = 129; // 1,082,130,432 units: more than 0x40000000

  RepeatedText() : m_base(MAP_FAILED), m_size(BLOCKS * BLOCK + size_t(sysconf(_SC_PAGESIZE))), m_valid(false) {
    const int fd = memfd_create("utf16-block", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(BLOCK)) != 0) {
      if (fd >= 0)
        close(fd);
      return;
    }
    // The block's units, then the whole range reserved and the block mapped over it again and again;
    // the last page stays zero.
    void* block = mmap(nullptr, BLOCK, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block != MAP_FAILED) {
      uint16_t* units = static_cast<uint16_t*>(block);
      for (size_t i = 0; i < BLOCK / 2; ++i)
        units[i] = 'a';
      munmap(block, BLOCK);
      m_base = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    }
    m_valid = m_base != MAP_FAILED;
    for (size_t i = 0; m_valid && i < BLOCKS; ++i)
      m_valid = mmap(static_cast<char*>(m_base) + i * BLOCK, BLOCK, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
    close(fd);
  }

  ~RepeatedText() {
    if (m_base != MAP_FAILED)
      munmap(m_base, m_size);
  }

  bool valid() const { return m_valid; }
  const short* text() const { return static_cast<const short*>(m_base); }

private:
  void* m_base;
  size_t m_size;
  bool m_valid;
};

} // namespace

TEST(SizeLimit, UTF16TextsBeyondTheLargestLengthAreRefused) {
  RepeatedText text;
  if (!text.valid())
    GTEST_SKIP() << "cannot map a repeated block of memory";
  EXPECT_THROW(lang::String::fromUTF16(text.text()), lang::OutOfMemoryException);
}

TEST(SizeLimit, ArrayAtTheLargestCountRefusesToGrow) {
  lang::Array<char> a;
  FakeSize<char> full(a, INT_MAX, INT_MAX);
  EXPECT_THROW(a.add('x'), lang::OutOfMemoryException);
  EXPECT_THROW(a.add(0, 'x'), lang::OutOfMemoryException);
  EXPECT_THROW(a.add(INT_MAX, INT_MAX, "xy", 2), lang::OutOfMemoryException);
  EXPECT_EQ(INT_MAX, a.m_size);
  EXPECT_EQ(INT_MAX, a.m_cap);
  EXPECT_EQ(nullptr, a.m_a);
}

TEST(SizeLimit, ArrayReplacementBeyondTheLargestCountIsRefused) {
  lang::Array<char> a;
  FakeSize<char> nearlyFull(a, INT_MAX - 1, INT_MAX - 1);
  // Two bytes in place of none: one more than fits.
  EXPECT_THROW(a.add(0, 0, "xy", 2), lang::OutOfMemoryException);
  EXPECT_EQ(INT_MAX - 1, a.m_size);
  EXPECT_EQ(lang::Array<char>::grownSize(INT_MAX - 1, 1), INT_MAX);
  EXPECT_THROW(lang::Array<char>::grownSize(INT_MAX, 1), lang::OutOfMemoryException);
  EXPECT_THROW(lang::Array<char>::grownSize(1, INT_MAX), lang::OutOfMemoryException);
}

TEST(SizeLimit, ByteStreamWritesBeyondTheLargestCountAreRefused) {
  io::ByteArrayOutputStream out;
  FakeSize<unsigned char> nearlyFull(out.array(), INT_MAX - 10, INT_MAX - 10);
  const char bytes[20] = {};
  EXPECT_THROW(out.write(bytes, 20), lang::OutOfMemoryException);
  EXPECT_EQ(INT_MAX - 10, out.size());
}

TEST(SizeLimit, StringsRefuseLengthsBeyondTheLargest) {
  // A heap string that claims nearly the largest length.
  lang::String s("a text longer than the inline buffer");
  const int size = s.m_size;
  const int capacity = s.m_capacity;
  s.m_size = 0x7ffffff0;
  s.m_capacity = 0x7ffffff0;
  EXPECT_THROW(s.append(lang::String("twenty bytes of text")), lang::OutOfMemoryException);
  EXPECT_THROW(s.append(20, 'x'), lang::OutOfMemoryException);
  EXPECT_EQ(0x7ffffff0, s.m_size);
  s.m_size = size;
  s.m_capacity = capacity;
  EXPECT_EQ(lang::String("a text longer than the inline buffer"), s);

  // A count beyond any int.
  lang::String t;
  EXPECT_THROW(t.assign("x", 0x80000000u), lang::OutOfMemoryException);
  EXPECT_THROW(t.append("x", 0x80000000u), lang::OutOfMemoryException);
  EXPECT_EQ(0, t.length());
}
