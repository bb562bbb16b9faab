/*
 * Wraps byte-array streams in the counting filters and checks that data, positions and names pass
 * through while the filter keeps its own byte count.
 */
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FilterInputStream.h"
#include "io/FilterOutputStream.h"
#include "io/TestFiles.h"

#include <gtest/gtest.h>

using io::InputStream;

TEST(FilterInputStream, CountsReadsSkipsAndSeeks) {
  char data[100];
  for (int i = 0; i < 100; ++i)
    data[i] = static_cast<char>(i);
  io::ByteArrayInputStream in(data, 100);
  io::FilterInputStream f(&in);
  char buf[30];
  EXPECT_EQ(f.read(buf, 30), 30);
  EXPECT_EQ(f.skip(20), 20);
  EXPECT_EQ(f.bytesRead(), 50);
  EXPECT_EQ(f.available(), 50);
  EXPECT_TRUE(f.seek(10, InputStream::SEEKMODE_SET));
  EXPECT_EQ(f.bytesRead(), 10);
  EXPECT_TRUE(f.seek(5, InputStream::SEEKMODE_CUR));
  EXPECT_EQ(f.bytesRead(), 15);
  // A refused seek leaves the count as it was.
  EXPECT_FALSE(f.seek(500, InputStream::SEEKMODE_SET));
  EXPECT_EQ(f.bytesRead(), 15);
  EXPECT_TRUE(f.seek(-10, InputStream::SEEKMODE_END));
  // Seeking from the end does not update the count, which stays 15 although the wrapped stream now
  // stands at 100 - 10 = 90, as the next byte shows.
  EXPECT_EQ(f.bytesRead(), 15);
  EXPECT_EQ(f.read(buf, 1), 1);
  EXPECT_EQ(buf[0], 90);
  EXPECT_EQ(testfiles::str(f.toString()), "ByteArrayInputStream");
}

TEST(FilterOutputStream, CountsRequestedSizes) {
  io::ByteArrayOutputStream out(0);
  io::FilterOutputStream f(&out);
  f.write("abc", 3);
  f.write("", 0);
  f.write("de", 2);
  // 3 + 0 + 2 bytes; the empty write adds nothing.
  EXPECT_EQ(f.bytesWritten(), 5);
  EXPECT_EQ(out.size(), 5);
  EXPECT_EQ(testfiles::str(f.toString()), "ByteArrayOutputStream");
}
