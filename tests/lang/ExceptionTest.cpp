/*
 * Covers the path from a Format message to a thrown exception and its two outputs, the debug sink
 * and the line on stdout. Constructing an exception already formats its message, so a bad pattern
 * fails there and a good one is logged to the sink. Tests that look at the log hold a Capture,
 * which must exist before the call under test.
 */
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/FormatException.h"
#include "lang/OutOfMemoryException.h"
#include "lang/ThreadInterruptedException.h"
#include "lang/internalError.h"
#include "lang/shortened.h"
#include "lang/throwError.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using lang::Exception;
using lang::Format;
using lang::String;

namespace {

// Registers itself as the debug sink for its lifetime. The sink is given the address of this
// object, so it must not be copied or moved, and the destructor clears the sink instead of
// restoring an earlier one, so two must not overlap.
struct Capture {
  std::vector<std::string> lines;
  static void sink(const char* text, void* user) { static_cast<Capture*>(user)->lines.push_back(text); }
  Capture() { lang::Debug::setSink(&Capture::sink, this); }
  ~Capture() { lang::Debug::setSink(nullptr, nullptr); }
};

} // namespace

TEST(Throwable, MessageAndFamily) {
  try {
    lang::throwError(lang::FormatException(Format("bad {0}", "x")));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(String("bad x"), e.getMessage().format());
  }
  try {
    lang::throwError(lang::ThreadInterruptedException(Format("t")));
    FAIL();
  } catch (const lang::Throwable& e) {
    EXPECT_EQ(String("t"), e.getMessage().format());
  }
  Exception empty;
  EXPECT_EQ(String(""), empty.getMessage().format());
  EXPECT_EQ(0, empty.getMessage().arguments());
}

TEST(Throwable, MalformedPatternThrowsFormatException) {
  try {
    Exception e(Format("{5"));
    FAIL();
  } catch (const lang::FormatException& e) {
    EXPECT_EQ(String("Failed to format \"{5\", '}' not found after 1"), e.getMessage().format());
  }
}

TEST(Throwable, ConstructorLogsToDebugSink) {
  Capture capture;
  Exception e(Format("Failed to open {0}", "a.png"));
  ASSERT_EQ(1u, capture.lines.size());
  EXPECT_EQ("Created Throwable( \"Failed to open a.png\" )\n", capture.lines[0]);
}

TEST(Throwable, ShowExceptionDialogWritesToStdout) {
  // In the raw row, control bytes and the invalid UTF-8 byte FF become \xNN, the bytes E2 80 AE
  // become the code point U+202E, and the newline becomes \n, so the output stays on one line.
  const struct {
    const char* what;
    Format message;
    std::string line;
  } cases[] = {
      {"plain", Format("oops {0}", 3), "EXCEPTION: oops 3\n"},
      // A name escaped already stays as it is; a text quoted as it came is escaped.
      {"escaped already", Format("Failed to open {0}", "/a\\x1B\\\\b"), "EXCEPTION: Failed to open /a\\x1B\\\\b\n"},
      {"raw", Format("near '{0}'", "\x1b[31mRAW\x07\xff\xe2\x80\xae\n"),
       "EXCEPTION: near '\\x1B[31mRAW\\x07\\xFF\\u{202E}\\n'\n"},
      // A path named whole: the line by its start and end, within a line's bound.
      {"a long path", Format("Too long path name: \"{0}\"", std::string(3600, 'p').c_str()),
       "EXCEPTION: Too long path name: \"" + std::string(303, 'p') + "\xe2\x80\xa6" + std::string(324, 'p') + "\"\n"},
  };
  for (const auto& c : cases) {
    // The exception is built inside the captured section, so an exact match also shows that
    // construction prints nothing to stdout.
    testing::internal::CaptureStdout();
    Exception(c.message).showExceptionDialog();
    const std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.line, line) << c.what;
    // The extra 1 is the newline: the long path row is 663 bytes plus that newline.
    EXPECT_GE(size_t(lang::LINE_BYTES) + 1, line.size()) << c.what;
  }
}

TEST(OutOfMemory, EmptyMessage) {
  try {
    lang::throw_OutOfMemoryException();
    FAIL();
  } catch (const lang::OutOfMemoryException& e) {
    EXPECT_EQ(String(""), e.getMessage().format());
  }
}

TEST(InternalError, LogsAndThrows) {
  Capture capture;
  try {
    lang::internalError("gr/Context.cpp", 42, "bad state");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(String("Internal error at gr/Context.cpp(42): bad state"), e.getMessage().format());
  }
  // The exception built afterwards may log a line of its own, so only the first line is fixed.
  ASSERT_GE(capture.lines.size(), 1u);
  EXPECT_EQ("INTERNAL ERROR: gr/Context.cpp(42): bad state\n", capture.lines[0]);
}

TEST(Debug, PrintfWritesNothingWithoutSink) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  lang::Debug::printf("hello %d\n", 5);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  Capture capture;
  const std::string big(1000, 'z');
  lang::Debug::printf("%s", big.c_str());
  ASSERT_EQ(1u, capture.lines.size());
  EXPECT_EQ(big, capture.lines[0]);
}

TEST(Debug, StripSourceFilename) {
  // The result is what follows the second slash from the end, or the whole path when there are
  // fewer than two: "/b/c.src" gives "b/c.src", but "/c.src" stays.
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"a/b/c.src", "b/c.src"}, {"c.src", "c.src"},       {"/c.src", "/c.src"},
      {"b/c.src", "b/c.src"},   {"/x/y/z/c.src", "z/c.src"}, {"/b/c.src", "b/c.src"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(c.expected, lang::Debug::stripSourceFilename(c.path)) << c.path;
}
