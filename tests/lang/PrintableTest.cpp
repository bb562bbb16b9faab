#include "lang/printable.h"
#include <gtest/gtest.h>
#include <string>

using lang::String;

namespace {

std::string printed(const std::string& text) {
  const String out = lang::printable(String(text.data(), static_cast<int>(text.size())));
  return std::string(out.c_str(), out.length());
}

} // namespace

TEST(Printable, EscapesWhatCouldBreakOrHideALine) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"saves/settings.lua", "saves/settings.lua"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa6", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa6"},
      {"pipe\nFAKE: injected line", "pipe\\nFAKE: injected line"},
      {"a\rb\tc", "a\\rb\\tc"},
      {"\x1b[2J\x07\x7f", "\\x1B[2J\\x07\\x7F"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"back\\slash", "back\\\\slash"},
      // Bytes that are no UTF-8: lone continuation, truncated, overlong, surrogate, beyond U+10FFFF.
      {"\x80\xff", "\\x80\\xFF"},
      {"end\xe2\x82", "end\\xE2\\x82"},
      {"\xc0\xaf", "\\xC0\\xAF"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      // C1 control, line separator, right-to-left override.
      {"\xc2\x85x\xe2\x80\xa8y\xe2\x80\xaez", "\\u{0085}x\\u{2028}y\\u{202E}z"},
      // The other direction marks: Arabic letter mark, left-to-right mark, first strong isolate.
      {"p\xd8\x9cq\xe2\x80\x8er\xe2\x81\xa8s", "p\\u{061C}q\\u{200E}r\\u{2068}s"},
      // Zero-width characters pass: they join or part letters (emoji sequences, Persian, Indic scripts).
      {"\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf",
       "\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.out, printed(c.in)) << "input of " << c.in.size() << " bytes";
}

TEST(Printable, DistinctTextsStayDistinct) {
  // An escape's own spelling in a name is escaped in turn.
  EXPECT_NE(printed("\\n"), printed("\n"));
  EXPECT_NE(printed("\\x80"), printed("\x80"));
  EXPECT_EQ("\\\\x80", printed("\\x80"));
}
