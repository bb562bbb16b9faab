/*
 * Pins how Format expands a pattern with its arguments and how Formattable prints a single value.
 * Expected texts go through text(), and expected errors through failure(), which formats the
 * message of the caught FormatException. Other cases write into small buffers, where the returned
 * size and the cut text are checked separately.
 */
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/FormatException.h"
#include "lang/Formattable.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using lang::Format;
using lang::Formattable;
using lang::String;

namespace {

std::string text(const Format& f) {
  const String s = f.format();
  return std::string(s.c_str(), s.length());
}

/** The message of the FormatException that formatting f throws ("" when none is thrown). */
std::string failure(const Format& f) {
  try {
    f.format();
  } catch (const lang::FormatException& e) {
    return text(e.getMessage());
  }
  return "";
}

} // namespace

TEST(Format, Examples) {
  EXPECT_EQ("Failed to open x.png with errno 2", text(Format("Failed to open {0} with errno {1}", "x.png", 2)));
  // A backslash makes the next character literal, and a lone one at the end is dropped. An opening
  // brace at the very end, or a closing brace without an opener, is plain text.
  EXPECT_EQ("a {b} \\ c", text(Format("a \\{b} \\\\ c")));
  EXPECT_EQ("x", text(Format("x\\")));
  EXPECT_EQ("ab{", text(Format("ab{")));
  EXPECT_EQ("a}b", text(Format("a}b")));
  EXPECT_EQ("", text(Format()));
}

TEST(Format, NumberSpecs) {
  // Without a spec a number prints like printf's %g. The x, d and i forms drop the fraction first,
  // so 255.9 gives FF and -3.7 gives -3. In 0 patterns the places before the dot set the minimum
  // width of the whole text, and those after it the decimals: 00.0 means width 2 with one decimal,
  // so 3.25 prints as 3.2 without a leading zero. 1.005 gives 1.00 because its binary value lies
  // slightly below.
  const struct {
    const char* pattern;
    Formattable arg;
    const char* expected;
  } cases[] = {
      {"{0}", 2.5, "2.5"},
      {"{0}", 1000000, "1e+06"},
      {"{0,x}", 255, "ff"},
      {"{0,X}", 255.9, "FF"},
      {"{0x}", 255, "ff"},
      {"{0,d}", -3.7, "-3"},
      {"{0,i}", 12.9, "12"},
      {"{0,#}", 2.4, "2"},
      {"{0,0.00}", 3.14159, "3.14"},
      {"{0,000}", 7, "007"},
      {"{0,.#}", 1, "1.0"},
      {"{0,#.##}", 1.005, "1.00"},
      {"{0,00.0}", 3.25, "3.2"},
      {"{0,12x}", 16, "10"},
      {"{0,x}", -1, "ffffffff"},
      {"{0,0.00}", "text", "text"},
      {"[{0}]", Formattable(), "[]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, text(Format(c.pattern, c.arg))) << c.pattern;
}

TEST(Format, IntegerSpecOfNaNAndOutOfRangeValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ("-2147483648", text(Format("{0,d}", nan)));
  EXPECT_EQ("-2147483648", text(Format("{0,d}", inf)));
  EXPECT_EQ("-2147483648", text(Format("{0,i}", -inf)));
  EXPECT_EQ("-2147483648", text(Format("{0,d}", 3e9)));
  EXPECT_EQ("-2147483648", text(Format("{0,d}", -3e9)));
  EXPECT_EQ("80000000", text(Format("{0,x}", 1e20)));
  // Truncation comes before the range check, so 2147483647.9 still fits, while 3e9 falls back to
  // -2147483648, which is 80000000 in hex.
  EXPECT_EQ("2147483647", text(Format("{0,d}", 2147483647.9)));
  EXPECT_EQ("-2147483648", text(Format("{0,d}", -2147483648.9)));
  // Only the last three characters are compared, since the platform may print a sign before nan.
  EXPECT_EQ("nan", text(Format("{0}", nan)).substr(text(Format("{0}", nan)).size() - 3));
}

TEST(Format, LongFixedPointTextIsWhole) {
  // 1e300 with "#" is 301 digits, longer than any scratch buffer.
  const std::string s = text(Format("{0,#}", 1e300));
  ASSERT_EQ(301u, s.size());
  char expected[400];
  std::snprintf(expected, sizeof(expected), "%.0f", 1e300);
  EXPECT_EQ(expected, s);
  const std::string wide = text(Format("{0,0000000000000000000000000000000000000000.00}", 1.5));
  EXPECT_EQ(40u, wide.size());
  EXPECT_EQ("0000000000000000000000000000000000001.50", wide);
  char small[8];
  // 302 is 301 digits plus the terminator, though the buffer has room for only seven digits.
  EXPECT_EQ(302, Format("{0,#}", 1e300).format(small, sizeof(small)));
  EXPECT_STREQ("1000000", small);
}

TEST(Format, FailureMessages) {
  // Positions count from 0 and point just after the opening brace: in {0}{1} the digit 1 is at
  // index 4.
  EXPECT_EQ("Failed to format \"{0}{1}\", invalid argument index at 4", failure(Format("{0}{1}", 1)));
  EXPECT_EQ("Failed to format \"{}\", argument index not found at 1", failure(Format("{}")));
  EXPECT_EQ("Failed to format \"{a}\", digit expected at 1", failure(Format("{a}")));
  EXPECT_EQ("Failed to format \"abc{0\", '}' not found after 4", failure(Format("abc{0", 1)));
  EXPECT_EQ("Failed to format \"x{0}\", invalid argument index at 2", failure(Format("x{0}")));
}

TEST(Format, TwoDigitsReadOnlyOne) {
  // {10}: argument 1 with the number format "0" (width 1, no decimals).
  EXPECT_EQ("3", text(Format("{10}", "zero", 2.7)));
}

TEST(Format, BufferCutAndSize) {
  char buf[8];
  std::memset(buf, 'x', sizeof(buf));
  // The result is the full size with the terminator, whatever the buffer holds: 6 + 1 = 7, with
  // "abc" and a terminator written and buf[4] untouched. A null buffer of size 0 thus only
  // measures.
  EXPECT_EQ(7, Format("abcdef").format(buf, 4));
  EXPECT_STREQ("abc", buf);
  EXPECT_EQ('x', buf[4]);
  EXPECT_EQ(7, Format("abcdef").format(nullptr, 0));
  EXPECT_EQ(8, Format("ab{0}", "cdefg").format(buf, 5));
  EXPECT_STREQ("abcd", buf);
  EXPECT_EQ(8, Format("ab{0}", "cdefg").format(buf, 8));
  EXPECT_STREQ("abcdefg", buf);
  EXPECT_EQ(6, Format("{0}{1}", "abc", 12).format(buf, 2));
  EXPECT_STREQ("a", buf);
}

TEST(Format, LongTexts) {
  const std::string long600(600, 'q');
  EXPECT_EQ(long600, text(Format(long600.c_str())));
  EXPECT_EQ("<" + long600 + ">", text(Format("<{0}>", long600.c_str())));
  EXPECT_EQ(std::string(511, 'r'), text(Format(std::string(511, 'r').c_str())));
  EXPECT_EQ(std::string(512, 'r'), text(Format(std::string(512, 'r').c_str())));
}

TEST(Format, OutsideTextAsArgumentIsNeverInterpreted) {
  EXPECT_EQ("Failed to open {0}\\{1}.png", text(Format("Failed to open {0}", "{0}\\{1}.png")));
}

TEST(Format, ArgumentsAndCopy) {
  const Formattable args[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Twelve arguments are offered but ten are kept, matching the single digit that an index can
  // have.
  Format f("{9}{0}", 12, args);
  EXPECT_EQ(10, f.arguments());
  EXPECT_EQ("90", text(f));
  Format ten("{0}{1}{2}{3}{4}{5}{6}{7}{8}{9}", 0, 1, 2, 3, 4, 5, 6, 7, 8, "nine");
  EXPECT_EQ("012345678nine", text(ten));
  Format copy(ten);
  EXPECT_EQ(text(ten), text(copy));
  EXPECT_EQ(2, copy.getArgument(9).type());
  EXPECT_EQ(1, copy.getArgument(3).type());
  EXPECT_EQ(3.0, copy.getArgument(3).doubleValue());
  Format one("{0}", "x");
  // An index past the last argument gives an empty value of type 0, where 1 is a number and 2 a
  // text.
  EXPECT_EQ(0, one.getArgument(1).type());
  one.setPattern("[{0}]");
  EXPECT_EQ(String("[{0}]"), one.pattern());
  EXPECT_EQ("[x]", text(one));
}

TEST(Formattable, DirectFormat) {
  char buf[4];
  const Formattable t("hello");
  // Unlike Format::format, the returned length leaves out the terminator: 5 for "hello", with
  // "hel" written.
  EXPECT_EQ(5, t.format(buf, 4, String("{0}"), 2));
  EXPECT_STREQ("hel", buf);
  EXPECT_EQ(0, Formattable().format(buf, 4, String(""), 0));
  EXPECT_EQ(String("hello"), t.stringValue());
  EXPECT_EQ(2, t.type());
  EXPECT_EQ(1, Formattable(3u).type());
  EXPECT_EQ(0, Formattable().type());
}
