/*
 * Checks how long texts are cut to a number of bytes: the start and the end stay, with an ellipsis
 * of 3 bytes between them. Texts are escaped before they are cut, by printable in the helper below
 * and by shownReason itself, so limits apply to the escaped form and a cut must not fall inside an
 * escape. boundedLine does the same for a message behind a prefix, which uses up part of the line.
 */
#include "lang/printable.h"
#include "lang/shortened.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Since printable runs first, the limit counts escaped bytes: the single byte 0x1b takes 4 of
// them.
std::string shortened(const std::string& text, int limit) {
  const lang::String out = lang::shortened(lang::printable(lang::String(text.data(), int(text.size()))), limit);
  return std::string(out.c_str(), size_t(out.length()));
}

} // namespace

TEST(Shortened, KeepsTheStartAndTheEndOfALongTextInItsLimitCutOnlyBetweenCharactersAndEscapes) {
  const std::string dots = "\xe2\x80\xa6";
  // Limit 13 leaves 10 bytes beside the ellipsis, 5 for each side. Where an escape does not fit
  // the start's share, the end gets what is left over: "ab" takes 2, as \x1B would make 6, so the
  // end may have 13 - 3 - 2 = 8 bytes, "tuvw\nyz" with its line break escaped.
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
    // A result may be shorter than its limit: two whole \xFF and the ellipsis take 11 bytes of 13.
    EXPECT_LE(out.size(), size_t(c.limit)) << c.in;
  }
}

TEST(Shortened, ReasonsAreEscapedOnceAndCutBetweenWholeCharactersAndEscapes) {
  const std::string dots = "\xe2\x80\xa6";
  // Escaped, the part before the x's has 14 bytes. With 84 x's the start has 98, the ellipsis 3,
  // and the end 90 + 8 + 1 = 99, which makes 200.
  const std::string longText = "near '\x1b[31m" + std::string(400, 'x') + "\xe2\x80\xae'";
  const struct {
    const char* what;
    std::string reason, shown;
  } cases[] = {
      {"the system's words", "Permission denied", "Permission denied"},
      {"a name escaped already", "Failed to open /a\\x1B\\\\b with errno 2", "Failed to open /a\\x1B\\\\b with errno 2"},
      {"a file's text", "near '\"\x1b[31mRAW\x07\xff\xe2\x80\xae'", "near '\"\\x1B[31mRAW\\x07\\xFF\\u{202E}'"},
      {"both", "/a\\x1B.lua: near '\x1b'", "/a\\x1B.lua: near '\\x1B'"},
      {"a long file's text", longText,
       "near '\\x1B[31m" + std::string(84, 'x') + dots + std::string(90, 'x') + "\\u{202E}'"},
      // A backslash that begins no escape is a character of its own: the cut keeps "é" whole.
      {"backslashes before characters", [] {
         std::string s;
         for (int i = 0; i < 100; ++i)
           s += "\\\xc3\xa9";
         return s;
       }(),
       [] {
         std::string head, tail;
         for (int i = 0; i < 32; ++i)
           head += "\\\xc3\xa9";
         for (int i = 0; i < 33; ++i)
           tail += "\\\xc3\xa9";
         // The start's share of 98 bytes ends inside an "é": 32 pairs of 3 bytes and one backslash
         // make 97. That leaves the end 100 bytes, of which 33 pairs fill 99; one more "é" would
         // make 101.
         return head + "\\" + "\xe2\x80\xa6" + tail;
       }()},
  };
  for (const auto& c : cases) {
    const lang::String out = lang::shownReason(lang::String(c.reason.data(), int(c.reason.size())));
    const std::string shown(out.c_str(), size_t(out.length()));
    EXPECT_EQ(c.shown, shown) << c.what;
    EXPECT_LE(shown.size(), size_t(lang::REASON_BYTES)) << c.what;
    // Shown again, as a reason that went into a message that is a reason in turn: the same.
    EXPECT_EQ(shown, std::string(lang::shownReason(out).c_str())) << c.what;
  }
}

TEST(BoundedLine, GivesAMessageAfterItsPrefixWithinTheBoundOfALine) {
  const std::string dots = "\xe2\x80\xa6";
  // A path of 3,600 bytes, named whole by a message, as a path name's "Too long path name" does.
  const std::string folder = "/home/\\x1B[31m/" + std::string(3600, 'f');
  const std::string tooLong = "Too long path name: \"" + folder + "\" and \"data\"";
  // The line breaks in this message must come through as they are: the bound is on bytes, not on
  // the number of lines.
  const std::string lines = "OpenGL 2.0 renderer not supported! Reason:\nno GL2\n\nOpenGL 1.4 renderer not supported!";
  // The prefix stays whole and the message gets the rest. "Error!: " has 8 bytes and 655 more fill
  // the line at 663; with 656 the message is cut to 326 + 3 + 326. The 11 bytes of "EXCEPTION: "
  // leave 652, so 649 beside the ellipsis: 324 for the start, and 325 for the end, which gets the
  // odd byte.
  const struct {
    const char* what;
    std::string prefix, message, line;
  } cases[] = {
      {"a short message", "EXCEPTION: ", "oops 3", "EXCEPTION: oops 3"},
      {"a message of several lines", "Error while initializing: ", lines, "Error while initializing: " + lines},
      {"a message that fills the line", "Error!: ", std::string(655, 'm'), "Error!: " + std::string(655, 'm')},
      {"one byte more", "Error!: ", std::string(656, 'm'), "Error!: " + std::string(326, 'm') + dots + std::string(326, 'm')},
      // Its start and its end, cut between whole escapes.
      {"a path of 3,600 bytes", "Error while initializing: ", tooLong,
       "Error while initializing: Too long path name: \"/home/\\x1B[31m/" + std::string(281, 'f') + dots +
           std::string(305, 'f') + "\" and \"data\""},
      {"the same after another prefix", "EXCEPTION: ", tooLong,
       "EXCEPTION: Too long path name: \"/home/\\x1B[31m/" + std::string(288, 'f') + dots + std::string(313, 'f') +
           "\" and \"data\""},
  };
  for (const auto& c : cases) {
    const lang::String out = lang::boundedLine(lang::String(c.prefix.c_str()), lang::String(c.message.c_str()));
    const std::string line(out.c_str(), size_t(out.length()));
    EXPECT_EQ(c.line, line) << c.what;
    EXPECT_LE(line.size(), size_t(lang::LINE_BYTES)) << c.what;
  }
}
