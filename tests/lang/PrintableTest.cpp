#include "lang/printable.h"
#include <gtest/gtest.h>
#include <string>

using lang::String;

namespace {

std::string printed(const std::string& text) {
  const String out = lang::printable(String(text.data(), static_cast<int>(text.size())));
  return std::string(out.c_str(), out.length());
}

std::string escapedBy(String (*escape)(const String&), const std::string& text) {
  const String out = escape(String(text.data(), static_cast<int>(text.size())));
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
  // An escape character and the four characters that spell its escape.
  EXPECT_EQ("\\x1B", printed("\x1b"));
  EXPECT_EQ("\\\\x1B", printed("\\x1B"));
}

TEST(ControlsEscaped, EscapesWhatIsStillRawOnceAndLetsEscapedTextPass) {
  const struct {
    const char* what;
    std::string in, controls, lines;
  } cases[] = {
      {"empty", "", "", ""},
      {"plain", "saves/settings.lua", "saves/settings.lua", "saves/settings.lua"},
      {"UTF-8", "caf\xc3\xa9 \xf0\x9f\x90\xa6", "caf\xc3\xa9 \xf0\x9f\x90\xa6", "caf\xc3\xa9 \xf0\x9f\x90\xa6"},
      {"a file's text", "near '\"\x1b[31mRAW\x07\xff\xe2\x80\xae'", "near '\"\\x1B[31mRAW\\x07\\xFF\\u{202E}'",
       "near '\"\\x1B[31mRAW\\x07\\xFF\\u{202E}'"},
      {"line breaks", "a\nb\rc\td\n", "a\\nb\\rc\\td\\n", "a\nb\\rc\\td\n"},
      {"NUL, DEL, C1, separators, direction marks", std::string("\0\x7f\xc2\x85\xe2\x80\xa8\xe2\x80\xa9\xd8\x9c\xe2\x81\xa8", 15),
       "\\x00\\x7F\\u{0085}\\u{2028}\\u{2029}\\u{061C}\\u{2068}", "\\x00\\x7F\\u{0085}\\u{2028}\\u{2029}\\u{061C}\\u{2068}"},
      {"bytes that are no UTF-8", "\x80\xc0\xaf" "end\xe2\x82", "\\x80\\xC0\\xAFend\\xE2\\x82", "\\x80\\xC0\\xAFend\\xE2\\x82"},
      {"zero-width characters", "\xe2\x80\x8b\xe2\x80\x8d\xef\xbb\xbf", "\xe2\x80\x8b\xe2\x80\x8d\xef\xbb\xbf",
       "\xe2\x80\x8b\xe2\x80\x8d\xef\xbb\xbf"},
      // A backslash is no control: it stays, so escapes already made stay whole.
      {"a backslash", "C:\\games\\x", "C:\\games\\x", "C:\\games\\x"},
      {"escaped already", "\\\\x1B \\x1B[2J \\u{202E} \\n \\xFF", "\\\\x1B \\x1B[2J \\u{202E} \\n \\xFF",
       "\\\\x1B \\x1B[2J \\u{202E} \\n \\xFF"},
      // A message that names a file escaped and quotes the file's text as it came.
      {"mixed", "Failed in /saves\\n\\x1B/x.lua: near '\x1b[31m\\\n'", "Failed in /saves\\n\\x1B/x.lua: near '\\x1B[31m\\\\n'",
       "Failed in /saves\\n\\x1B/x.lua: near '\\x1B[31m\\\n'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.controls, escapedBy(&lang::controlsEscaped, c.in)) << c.what;
    EXPECT_EQ(c.lines, escapedBy(&lang::linesEscaped, c.in)) << c.what;
    // Escaped again, as a log escapes a line made of escaped parts: the same.
    EXPECT_EQ(c.controls, escapedBy(&lang::controlsEscaped, c.controls)) << c.what;
    EXPECT_EQ(c.lines, escapedBy(&lang::linesEscaped, c.lines)) << c.what;
    EXPECT_EQ(c.controls, escapedBy(&lang::linesEscaped, c.controls)) << c.what;
    // What printable made of it passes both as it is: a name is escaped once.
    const std::string name = printed(c.in);
    EXPECT_EQ(name, escapedBy(&lang::controlsEscaped, name)) << c.what;
    EXPECT_EQ(name, escapedBy(&lang::linesEscaped, name)) << c.what;
  }
}
