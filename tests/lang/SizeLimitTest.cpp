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

} // namespace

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
