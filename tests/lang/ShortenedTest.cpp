#include "lang/printable.h"
#include "lang/shortened.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string shortened(const std::string& text, int limit) {
  const lang::String out = lang::shortened(lang::printable(lang::String(text.data(), int(text.size()))), limit);
  return std::string(out.c_str(), size_t(out.length()));
}

} // namespace

TEST(Shortened, KeepsTheStartAndTheEndOfALongTextInItsLimitCutOnlyBetweenCharactersAndEscapes) {
  const std::string dots = "\xe2\x80\xa6";
  const struct {
    std::string in;
    int limit;
    std::string out;
  } cases[] = {
      {"saves/settings.lua", 18, "saves/settings.lua"},
      {"abcdefghijklmnopqrstuvwxyz", 13, "abcde" + dots + "vwxyz"},
      // An escape (4 and 2 bytes) and a character of 3 bytes stay whole, or go whole.
      {"ab\x1b" "cdefghijklmnopqrstuvw\nyz", 13, "ab" + dots + "tuvw\\nyz"},
      {"abc\xe2\x82\xac" "defghijklmnopqrstu\xe2\x82\xac" "vwxyz", 14, "abc" + dots + "\xe2\x82\xac" "vwxyz"},
      {"\xff\xff\xff\xff\xff\xff\xff\xff", 13, "\\xFF" + dots + "\\xFF"},
  };
  for (const auto& c : cases) {
    const std::string out = shortened(c.in, c.limit);
    EXPECT_EQ(c.out, out) << c.in;
    EXPECT_LE(out.size(), size_t(c.limit)) << c.in;
  }
}
