/*
 * Checks number parsing, the numeric limits and the random function. The scanner reports three
 * things at once, a value, the position where it stopped and an error code, and the tables compare
 * all of them for each text. Double::parse and Float::parse turn a scanner error into a
 * FormatException unless the caller passes an error pointer, while out-of-range numbers become
 * infinity for floating point and the nearest limit for integers.
 */
#include "lang/Double.h"
#include "lang/Float.h"
#include "lang/FormatException.h"
#include "lang/Integer.h"
#include "lang/Math.h"
#include "lang/String.h"
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

using lang::String;

namespace {
const double INF = std::numeric_limits<double>::infinity();
}

TEST(ScanDouble, Table) {
  // A text without digits is mostly no error: "abc" gives 0 with the end left at the start, and
  // only ".x" and "1e+x" report one. When the text breaks off early the end can rest on the last
  // character, as with "1e" at 1. In "0.001e310" the exponent alone is beyond a double, but the
  // whole number is 1e307 and must survive.
  const struct {
    const char* text;
    double value;
    int endOffset;
    int error;
  } cases[] = {
      {"  -12.5e2x", -1250.0, 9, 0},
      {"3.25", 3.25, 4, 0},
      {"2e3", 2000.0, 3, 0},
      {"abc", 0.0, 0, 0},
      {".x", 0.0, 1, 623},
      {"1e+x", 0.0, 2, 648},
      {"1e", 0.0, 1, 0},
      {"1e+", 0.0, 2, 0},
      {"", 0.0, 0, 0},
      {"   ", 0.0, 2, 0},
      {"-", 0.0, 0, 0},
      {"+7", 7.0, 2, 0},
      {"-x", 0.0, 0, 0},
      {".", 0.0, 1, 0},
      {".5", 0.5, 2, 0},
      {"5.", 5.0, 2, 0},
      {"5.x", 5.0, 2, 0},
      {"-.25e1", -2.5, 6, 0},
      {"1.5D2", 150.0, 5, 0},
      {"12 34", 12.0, 2, 0},
      {"1e-3", 0.001, 4, 0},
      {"7E+2;", 700.0, 4, 0},
      {"\t\n42", 42.0, 4, 0},
      {"0.1234567890123456789", 0.1234567890123456789, 21, 0},
      // Out of range: sign and value kept.
      {"1e400", INF, 5, 0},
      {"-1e400", -INF, 6, 0},
      {"0e400", 0.0, 5, 0},
      {"1e-400", 0.0, 6, 0},
      {"0.001e310", 1e307, 9, 0},
      {"1.8e308", INF, 7, 0},
      {"-1.8e308", -INF, 8, 0},
      {"-0e400", 0.0, 6, 0},
      {"1e99999999999999999999999", INF, 25, 0},
      {"1e-99999999999999999999999", 0.0, 26, 0},
  };
  for (const auto& c : cases) {
    const char* end = nullptr;
    int error = -1;
    const double v = String::scanDouble(c.text, &end, &error);
    // Infinities are compared exactly because inf - inf is NaN. For an expected 0 the tolerance
    // below is 0 as well, so nothing but zero passes.
    if (std::isinf(c.value))
      EXPECT_EQ(c.value, v) << c.text;
    else
      EXPECT_NEAR(c.value, v, std::fabs(c.value) * 1e-12) << c.text;
    EXPECT_EQ(c.endOffset, end - c.text) << c.text;
    EXPECT_EQ(c.error, error) << c.text;
  }
}

TEST(ScanDouble, HugeIntegerKeepsSign) {
  std::string digits(400, '9');
  EXPECT_EQ(INF, String::scanDouble(digits.c_str(), nullptr, nullptr));
  std::string negative = "-" + digits;
  EXPECT_EQ(-INF, String::scanDouble(negative.c_str(), nullptr, nullptr));
}

TEST(ScanDouble, SuccessiveCalls) {
  const char* text = "1 2";
  const char* end = text;
  EXPECT_EQ(1.0, String::scanDouble(end, &end, nullptr));
  EXPECT_EQ(1, end - text);
  EXPECT_EQ(2.0, String::scanDouble(end, &end, nullptr));
  EXPECT_EQ(3, end - text);
  // At the terminator the scanner returns 0 and does not move, so a loop over numbers has to watch
  // the end pointer instead of the value.
  EXPECT_EQ(0.0, String::scanDouble(end, &end, nullptr));
  EXPECT_EQ(3, end - text);
}

TEST(ScanDouble, NullPointersAllowed) {
  EXPECT_EQ(2.5, String::scanDouble("2.5", nullptr, nullptr));
  EXPECT_EQ(0.0, String::scanDouble(".x", nullptr, nullptr));
}

TEST(DoubleParse, ThrowsOnlyWithoutErrorPointer) {
  try {
    lang::Double::parse(".x");
    FAIL();
  } catch (const lang::FormatException& e) {
    EXPECT_EQ(String("Double::parse(.x) failed"), e.getMessage().format());
  }
  int error = 0;
  EXPECT_EQ(0.0, lang::Double::parse(".x", nullptr, &error));
  EXPECT_EQ(623, error);
  // Without an error pointer this still does not throw, as the scanner reports error 0 for "abc".
  EXPECT_EQ(0.0, lang::Double::parse("abc"));
  EXPECT_EQ(-3.5, lang::Double::parse("-3.5"));
}

TEST(FloatParse, SameMessageAndFloatRange) {
  try {
    lang::Float::parse("1e+x");
    FAIL();
  } catch (const lang::FormatException& e) {
    EXPECT_EQ(String("Double::parse(1e+x) failed"), e.getMessage().format());
  }
  int error = 0;
  EXPECT_FLOAT_EQ(0.1f, lang::Float::parse("0.1", nullptr, &error));
  EXPECT_EQ(std::numeric_limits<float>::infinity(), lang::Float::parse("1e39"));
  EXPECT_EQ(-std::numeric_limits<float>::infinity(), lang::Float::parse("-1e39"));
  // This text lies slightly above the largest float but closer to it than half a step, so it
  // rounds down to MAX_VALUE. 3.40282357e38 below is past the midpoint and becomes infinity.
  EXPECT_EQ(lang::Float::MAX_VALUE, lang::Float::parse("3.4028235e38"));
  EXPECT_EQ(-lang::Float::MAX_VALUE, lang::Float::parse("-3.4028235e38"));
  EXPECT_EQ(std::numeric_limits<float>::infinity(), lang::Float::parse("3.40282357e38"));
}

TEST(IntegerParse, Table) {
  // Unlike the double scanner, a text without digits is an error here. Clamped numbers are still
  // read to their last digit, so 23 nines end at offset 23.
  const struct {
    const char* text;
    int value;
    int endOffset;
    bool ok;
  } cases[] = {
      {"42abc", 42, 2, true},
      {"abc", 0, 0, false},
      {"  -17", -17, 5, true},
      {"+5", 5, 2, true},
      {"-", 0, 0, false},
      {"2147483647", 2147483647, 10, true},
      {"-2147483648", -2147483647 - 1, 11, true},
      // Beyond the int range: clamped.
      {"2147483648", 2147483647, 10, true},
      {"-2147483649", -2147483647 - 1, 11, true},
      {"99999999999999999999999", 2147483647, 23, true},
      {"-99999999999999999999999", -2147483647 - 1, 24, true},
  };
  for (const auto& c : cases) {
    const char* end = nullptr;
    int error = -1;
    EXPECT_EQ(c.value, lang::Integer::parse(c.text, &end, &error)) << c.text;
    EXPECT_EQ(c.endOffset, end - c.text) << c.text;
    EXPECT_EQ(c.ok, error == 0) << c.text;
  }
  EXPECT_EQ(12, lang::Integer::parse("12"));
}

TEST(NumberLimits, Values) {
  EXPECT_EQ(2147483647, lang::Integer::MAX_VALUE);
  EXPECT_EQ(-2147483647 - 1, lang::Integer::MIN_VALUE);
  EXPECT_EQ(std::numeric_limits<float>::max(), lang::Float::MAX_VALUE);
  // For the floating-point types MIN_VALUE is the smallest positive normal number, not the most
  // negative one as for Integer.
  EXPECT_EQ(std::numeric_limits<float>::min(), lang::Float::MIN_VALUE);
  EXPECT_EQ(std::numeric_limits<double>::max(), lang::Double::MAX_VALUE);
  EXPECT_EQ(std::numeric_limits<double>::min(), lang::Double::MIN_VALUE);
  EXPECT_EQ(3.1415927f, lang::Math::PI);
  EXPECT_EQ(2.7182817f, lang::Math::E);
}

TEST(Math, RandomFollowsRand) {
  std::srand(7);
  const int r = std::rand();
  // Seeding again replays the same rand() value, so random() must draw exactly one number and
  // scale it by 2^-31.
  std::srand(7);
  const float f = lang::Math::random();
  EXPECT_EQ(static_cast<float>(r) * (1.0f / 2147483648.0f), f);
  for (int i = 0; i < 1000; ++i) {
    const float v = lang::Math::random();
    EXPECT_GE(v, 0.0f);
    // 1.0 is allowed: where rand() can return 2147483647, the conversion to float rounds it up to
    // 2^31.
    EXPECT_LE(v, 1.0f);
  }
}
