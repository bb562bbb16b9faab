/*
 * Drives the Array template through growth, insertion, removal, resizing and range replacement,
 * checking both the elements and the raw fields m_a, m_size and m_cap. Some cases fill an array to
 * exactly its capacity, so that the next call has to grow it, and then pass one of its own
 * elements as the argument. Slots beyond the size are read through m_a to pin that they are reset.
 */
#include "lang/Array.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/String.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using lang::Array;
using lang::String;

namespace {

// Records a capacity only when it differs from the last one, so the result starts with the empty
// array's capacity and lists each growth step once.
template <class T>
std::vector<int> growOneByOne(int count) {
  Array<T> a;
  std::vector<int> caps{a.m_cap};
  for (int i = 0; i < count; ++i) {
    a.add(T());
    if (a.m_cap != caps.back())
      caps.push_back(a.m_cap);
  }
  return caps;
}

struct Big {
  char bytes[40];
  Big() { std::fill(bytes, bytes + sizeof(bytes), 0); }
};

struct Counted : lang::Object {
  explicit Counted(int* deaths) : m_deaths(deaths) {}
  ~Counted() override { ++*m_deaths; }
  int* m_deaths;
};

} // namespace

TEST(Array, CapacitySequences) {
  static_assert(sizeof(String) == 24, "the string record is 24 bytes");
  // The first growth step is the smallest count that covers 32 bytes, and later steps double it:
  // 32 / 4 gives 8 ints, 32 / 24 rounds up to 2 strings, and a 40-byte Big gets 1.
  EXPECT_EQ((std::vector<int>{0, 8, 16, 32, 64}), growOneByOne<int>(40));
  EXPECT_EQ((std::vector<int>{0, 32, 64, 128}), growOneByOne<char>(100));
  EXPECT_EQ((std::vector<int>{0, 16, 32}), growOneByOne<short>(20));
  EXPECT_EQ((std::vector<int>{0, 2, 4, 8}), growOneByOne<String>(8));
  EXPECT_EQ((std::vector<int>{0, 4, 8}), growOneByOne<void*>(5));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 4}), growOneByOne<Big>(3));
}

TEST(Array, SetNewCapacityTakesMinimum) {
  Array<int> a;
  a.resize(100, 7);
  EXPECT_EQ(100, a.m_cap);
  EXPECT_EQ(7, a[99]);
  // The resize took exactly 100 slots, so this add finds the array full and doubles the capacity
  // to 200.
  a.add(1);
  EXPECT_EQ(200, a.m_cap);
}

TEST(Array, AddAppendsAndInserts) {
  Array<int> a;
  for (int i = 0; i < 5; ++i)
    a.add(i);
  a.add(0, 10);
  a.add(6, 20);
  a.add(3, 30);
  const int expected[] = {10, 0, 1, 30, 2, 3, 4, 20};
  ASSERT_EQ(8, a.size());
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(expected[i], a[i]);
}

TEST(Array, AppendOwnElementWhileGrowing) {
  Array<String> a;
  a.add("first element that is long enough for the heap");
  a.add("second");
  ASSERT_EQ(a.m_size, a.m_cap);
  a.add(a[0]);
  EXPECT_EQ(String("first element that is long enough for the heap"), a[2]);
}

TEST(Array, InsertOwnElementWhileGrowing) {
  // The inserted item is an element of the same array and the array must grow.
  Array<String> a;
  a.add("alpha, a text longer than the inline buffer");
  a.add("beta");
  ASSERT_EQ(a.m_size, a.m_cap);
  // Making room at 0 moves "beta" from index 1 to 2, so reading the argument after the shift would
  // insert "alpha" instead.
  a.add(0, a[1]);
  ASSERT_EQ(3, a.size());
  EXPECT_EQ(String("beta"), a[0]);
  EXPECT_EQ(String("alpha, a text longer than the inline buffer"), a[1]);
  EXPECT_EQ(String("beta"), a[2]);

  Array<int> b;
  for (int i = 0; i < 8; ++i)
    b.add(i);
  ASSERT_EQ(b.m_size, b.m_cap);
  b.add(2, b[7]);
  EXPECT_EQ(7, b[2]);
  EXPECT_EQ(2, b[3]);
  EXPECT_EQ(7, b[8]);
}

TEST(Array, ResizeSmallerResetsPositions) {
  // Declared before ptrs because the Counted left in the array still writes to it when ptrs is
  // destroyed.
  int deaths = 0;
  Array<lang::Ptr<Counted>> ptrs;
  ptrs.add(new Counted(&deaths));
  ptrs.add(new Counted(&deaths));
  const int cap = ptrs.m_cap;
  ptrs.resize(1);
  EXPECT_EQ(1, deaths);
  EXPECT_EQ(cap, ptrs.m_cap);
  EXPECT_TRUE(ptrs.m_a[1] == nullptr);

  Array<String> s;
  s.add("a");
  s.add("b");
  s.resize(0);
  EXPECT_TRUE(s.m_a[1].empty());
  EXPECT_EQ(2, s.m_cap);
}

TEST(Array, ResizeFillFromOwnElement) {
  Array<String> a;
  a.add("fill value beyond the inline sixteen");
  a.resize(5, a[0]);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(String("fill value beyond the inline sixteen"), a[i]);
}

TEST(Array, RemoveShiftsDown) {
  Array<int> a;
  a.add(5);
  a.remove(0);
  EXPECT_EQ(0, a.size());
  EXPECT_EQ(0, a.m_a[0]);

  for (int i = 0; i < 4; ++i)
    a.add(i);
  // 0 1 2 3 becomes 0 2 3, and the vacated slot 3 goes back to 0 instead of keeping a stale 3.
  a.remove(1);
  ASSERT_EQ(3, a.size());
  EXPECT_EQ(0, a[0]);
  EXPECT_EQ(2, a[1]);
  EXPECT_EQ(3, a[2]);
  EXPECT_EQ(0, a.m_a[3]);
}

TEST(Array, ClearKeepsStorage) {
  Array<int> a;
  a.add(1);
  a.clear();
  EXPECT_EQ(0, a.size());
  EXPECT_EQ(8, a.m_cap);
}

TEST(Array, AssignmentAndIndexOf) {
  Array<String> a;
  a.add("x");
  a.add("y");
  Array<String> b;
  b = a;
  ASSERT_EQ(2, b.size());
  EXPECT_EQ(1, b.indexOf("y"));
  EXPECT_EQ(-1, b.indexOf("z"));
  Array<char> c;
  // Equal begin and end replace nothing, so this is a pure insert of five characters without a
  // terminator, hence the memcmp below.
  c.add(0, 0, "hello", 5);
  Array<char> d;
  d = c;
  EXPECT_EQ(0, std::memcmp(d.m_a, "hello", 5));
}

TEST(Array, ReplaceCharacterRange) {
  Array<char> a;
  const char* text = "0123456789abcdefghijXYZ";
  a.add(0, 0, text, 23);
  // Replace 15 characters (positions 3..17) by 10 bytes: the tail moves down by 5.
  a.add(3, 18, "**********", 10);
  EXPECT_EQ(18, a.size());
  EXPECT_EQ(std::string("012**********ijXYZ"), std::string(a.m_a, a.m_size));
  EXPECT_EQ(0, a.m_a[18]);
  // Growing replacement moves the tail up.
  a.add(0, 1, "<<>>", 4);
  EXPECT_EQ(std::string("<<>>12**********ijXYZ"), std::string(a.m_a, a.m_size));
  // Data taken from the array itself.
  a.add(0, 0, a.m_a + 4, 2);
  EXPECT_EQ(std::string("12<<>>12**********ijXYZ"), std::string(a.m_a, a.m_size));
}

TEST(Array, CopyHelpers) {
  int v[5] = {1, 2, 3, 4, 5};
  // The ranges overlap with the destination higher, so the copy must run from the last element
  // down; going forward would spread the first 1 over the whole array.
  Array<int>::rcopy(v + 1, v, 4);
  EXPECT_EQ((std::vector<int>{1, 1, 2, 3, 4}), std::vector<int>(v, v + 5));
  Array<int>::copy(v, v + 1, 4);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 4}), std::vector<int>(v, v + 5));
}
