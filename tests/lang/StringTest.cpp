/*
 * Checks String's storage, editing, searching and conversion, and the character classes of
 * Character. A String keeps up to 15 bytes inside the object and longer texts on the heap, with a
 * zero byte after the text in both cases. Its length is counted, so a text may itself hold zero
 * bytes. Many expectations compare whole Strings, so they rely on the equality and ordering that
 * have tests of their own here.
 */
#include "lang/Array.h"
#include "lang/Character.h"
#include "lang/String.h"
#include "lang/UTFConverter.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using lang::Array;
using lang::String;
using lang::UTFConverter;

namespace {

// Copies each piece with its length, so that empty pieces keep their place and gtest can compare
// the whole list at once.
std::vector<std::string> pieces(const Array<String>& a) {
  std::vector<std::string> v;
  for (const String& s : a)
    v.emplace_back(s.c_str(), s.length());
  return v;
}

} // namespace

TEST(String, InlineAndHeapCapacity) {
  String s15("123456789012345");
  EXPECT_EQ(15, s15.capacity());
  EXPECT_EQ(15, s15.length());
  EXPECT_EQ(s15.m_data.m_buf, s15.c_str());
  String s16("1234567890123456");
  // One byte more than fits inline moves the text to the heap. Capacity grows by half, 15 + 7 =
  // 22, since that covers the 16 needed.
  EXPECT_EQ(22, s16.capacity());
  EXPECT_NE(s16.m_data.m_buf, s16.c_str());
  String empty;
  EXPECT_EQ(0, empty.c_str()[0]);
  EXPECT_EQ(15, empty.capacity());
  String null(static_cast<const char*>(nullptr));
  EXPECT_TRUE(null.empty());
}

TEST(String, GrowthByHalf) {
  String s;
  std::vector<int> caps{s.capacity()};
  for (int i = 0; i < 80; ++i) {
    s.append(1, 'x');
    if (s.capacity() != caps.back())
      caps.push_back(s.capacity());
    ASSERT_EQ(0, s.c_str()[s.length()]);
  }
  // Each step adds half, rounded down: 22 + 11 = 33, 33 + 16 = 49, 49 + 24 = 73, 73 + 36 = 109,
  // which holds all 80 bytes.
  EXPECT_EQ((std::vector<int>{15, 22, 33, 49, 73, 109}), caps);
  // A big jump takes the needed size.
  String t("abc");
  t.append(100, 'y');
  EXPECT_EQ(103, t.capacity());
}

TEST(String, AssignAppendErase) {
  String s("hello");
  s.append(" world");
  EXPECT_EQ(String("hello world"), s);
  s.erase(5, 6);
  EXPECT_EQ(String("hello"), s);
  // Without a count, erase removes everything from the position on.
  s.erase(2);
  EXPECT_EQ(String("he"), s);
  s.assign(3, 'z');
  EXPECT_EQ(String("zzz"), s);
  String other("0123456789");
  s.assign(other, 3, 4);
  EXPECT_EQ(String("3456"), s);
  s.assign(other, 8);
  EXPECT_EQ(String("89"), s);
  s.append(other, 1, 2);
  EXPECT_EQ(String("8912"), s);
  // A count that runs past the end of the source is cut to what is there: only "9" follows from
  // position 9.
  s.append(other, 9, 100);
  EXPECT_EQ(String("89129"), s);
  EXPECT_EQ(String("ab") + "cd", String("abcd"));
  EXPECT_EQ(String("ab") + static_cast<const char*>(nullptr), String("ab"));
}

// The source lies in the buffer being written, so the bytes must be read before they are
// overwritten or their buffer is released.
TEST(String, SelfAssignAndAppend) {
  String s("0123456789abcdef-long");
  s.assign(s, 2, 5);
  EXPECT_EQ(String("23456"), s);
  String t("abcdefghijklmnop");
  t.assign(t.c_str() + 3, 4);
  EXPECT_EQ(String("defg"), t);
  String u("0123456789abcde"); // full inline buffer: appending itself moves it to the heap
  u.append(u);
  EXPECT_EQ(String("0123456789abcde0123456789abcde"), u);
  String v("xyz0123456789abc");
  // 16 + 5 = 21 bytes fit the capacity of 22, so this append works within the same heap buffer,
  // unlike the one above.
  v.append(v.c_str() + 1, 5);
  EXPECT_EQ(String("xyz0123456789abcyz012"), v);
  String w("ab");
  String& alias = w;
  w = alias;
  EXPECT_EQ(String("ab"), w);
}

TEST(String, ZeroBytesInside) {
  String s("a\0b", 3);
  EXPECT_EQ(3, s.length());
  EXPECT_NE(String("a"), s);
  EXPECT_EQ(String("a\0b", 3), s);
}

TEST(String, Split) {
  // A separator at either end yields an empty piece there. An empty text gives one empty piece,
  // not an empty list, and an empty separator leaves the text whole.
  const struct {
    const char* text;
    const char* sep;
    std::vector<std::string> expected;
  } cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {",a,", ",", {"", "a", ""}},
      {"abc", "", {"abc"}},
      {"", ",", {""}},
      {"a--b--", "--", {"a", "b", ""}},
      {"abc", ",", {"abc"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, pieces(String(c.text).split(c.sep))) << c.text;
}

TEST(String, Queries) {
  String s("hello.png");
  EXPECT_TRUE(s.startsWith("hell"));
  // An empty pattern is treated differently by each query: startsWith and indexOf do not find it,
  // endsWith does.
  EXPECT_FALSE(s.startsWith(""));
  EXPECT_FALSE(String("").startsWith("a"));
  EXPECT_FALSE(s.startsWith("hello.png!"));
  EXPECT_TRUE(s.endsWith(".png"));
  EXPECT_TRUE(s.endsWith(""));
  EXPECT_FALSE(s.endsWith("x.hello.png"));
  EXPECT_EQ(-1, s.indexOf(""));
  EXPECT_EQ(-1, String("").indexOf("a"));
  EXPECT_EQ(2, s.indexOf("l"));
  EXPECT_EQ(3, s.indexOf("l", 3));
  EXPECT_EQ(-1, s.indexOf("l", 4));
  EXPECT_EQ(5, s.indexOf('.'));
  EXPECT_EQ(3, s.lastIndexOf("l"));
  // The second argument is the last position where a match may start; one beyond the text, such as
  // 100 below, searches all of it.
  EXPECT_EQ(2, s.lastIndexOf("l", 2));
  EXPECT_EQ(-1, s.lastIndexOf("l", 1));
  EXPECT_EQ(6, s.lastIndexOf("png", 100));
  EXPECT_EQ(5, s.lastIndexOf('.'));
  EXPECT_TRUE(s.regionMatches(6, String("xpng"), 1, 3));
  EXPECT_FALSE(s.regionMatches(6, String("xPNG"), 1, 3));
  EXPECT_FALSE(s.regionMatches(-1, String("x"), 0, 1));
  // Only "ng" is left from position 7, fewer than the 3 bytes asked for, so there is no match.
  EXPECT_FALSE(s.regionMatches(7, String("png"), 0, 3));
}

TEST(String, Ordering) {
  EXPECT_LT(String("ab"), String("abc"));
  EXPECT_LT(String("abc"), String("abd"));
  EXPECT_LT(String("a"), String("\xe9"));   // unsigned bytes
  EXPECT_GT(String("b"), String("a"));
  EXPECT_EQ(0, String("x").compareTo(String("x")));
  EXPECT_TRUE(String("x") == "x");
  EXPECT_TRUE("y" != String("x"));
}

TEST(String, CaseTrimReplace) {
  // Only ASCII letters change case; the two bytes of the sharp s pass through untouched.
  EXPECT_EQ(String("STRA\xc3\x9f" "E"), String("stra\xc3\x9f" "e").toUpperCase());
  EXPECT_EQ(String("abc1"), String("AbC1").toLowerCase());
  EXPECT_EQ(String(""), String(" \t\n ").trim());
  EXPECT_EQ(String("a b"), String(" a b ").trim());
  EXPECT_EQ(String(""), String("").trim());
  EXPECT_EQ(String("a/b/c"), String("a\\b\\c").replace('\\', '/'));
  // The end position is exclusive: bytes 1, 2 and 3.
  EXPECT_EQ(String("bcd"), String("abcde").substring(1, 4));
  EXPECT_EQ(String("cde"), String("abcde").substring(2));
}

TEST(String, GetAndGetChars) {
  String s("abcdef");
  char buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  s.getChars(1, 3, buf);
  EXPECT_EQ('b', buf[0]);
  EXPECT_EQ('c', buf[1]);
  // getChars writes no terminator: the byte after the two copied ones is left alone.
  EXPECT_EQ('x', buf[2]);
  // Here the size includes the terminating zero, so 4 leaves room for three characters.
  s.get(buf, 4);
  EXPECT_STREQ("abc", buf);
  s.get(buf, 8);
  EXPECT_STREQ("abcdef", buf);
}

TEST(String, GetUTF16) {
  short buf[4];
  EXPECT_EQ(3, String("abcdef").getUTF16(buf, 4));
  EXPECT_EQ('a', buf[0]);
  EXPECT_EQ('c', buf[2]);
  EXPECT_EQ(0, buf[3]);
  short big[8];
  // The result counts UTF-16 units, not characters: the emoji takes a surrogate pair, and with 'a'
  // that makes 3.
  EXPECT_EQ(3, String("\xf0\x9f\x98\x80" "a").getUTF16(big, 8));
  EXPECT_EQ(static_cast<short>(0xD83D), big[0]);
  EXPECT_EQ(static_cast<short>(0xDE00), big[1]);
  EXPECT_EQ('a', big[2]);
  // A surrogate pair is not split when cut.
  EXPECT_EQ(0, String("\xf0\x9f\x98\x80").getUTF16(buf, 2));
  EXPECT_EQ(0, buf[0]);
  const short text[] = {'h', static_cast<short>(0xE9), 0};
  EXPECT_EQ(String("h\xc3\xa9"), String::fromUTF16(text));
}

TEST(String, ScanString) {
  char buf[4];
  const char* end = nullptr;
  EXPECT_EQ(3, String::scanString("  abcdef gh", buf, 4, &end));
  EXPECT_STREQ("abc", buf);
  // The word is cut to fit the buffer, but the end pointer moves past all of it, so the next call
  // reads "gh" and not the rest of "abcdef".
  EXPECT_EQ(' ', *end);
  EXPECT_EQ(2, String::scanString(end, buf, 4, &end));
  EXPECT_STREQ("gh", buf);
  EXPECT_EQ(0, *end);
  EXPECT_EQ(0, String::scanString("   ", buf, 4, nullptr));
  EXPECT_STREQ("", buf);
}

TEST(Character, AsciiOnly) {
  using lang::Character;
  // 0xE9 and 0xA0 are a letter and a space in Latin-1, but count as neither here.
  EXPECT_FALSE(Character::isLetter(0xE9));
  EXPECT_TRUE(Character::isLetter('q'));
  EXPECT_TRUE(Character::isDigit('7'));
  EXPECT_FALSE(Character::isDigit(-1));
  EXPECT_TRUE(Character::isLetterOrDigit('Z'));
  EXPECT_TRUE(Character::isWhitespace('\v'));
  EXPECT_FALSE(Character::isWhitespace(0xA0));
  EXPECT_TRUE(Character::isUpperCase('A'));
  EXPECT_FALSE(Character::isLowerCase('A'));
}
