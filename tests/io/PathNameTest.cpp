/*
 * Checks how PathName turns text into a normalized path, splits it into drive, directory, base
 * name and suffix, joins two paths and refuses what its fixed buffer cannot hold. Most tests are
 * tables of input and expected text run through one loop. Two separate limits matter: a check on
 * the input's length, and a later check on the bytes used in the buffer, which holds the path
 * together with its parts. Each has its own message, so the tests show which one fired.
 */
#include "io/IOException.h"
#include "io/PathName.h"
#include "io/TestFiles.h"
#include "lang/printable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using io::PathName;
using testfiles::str;

namespace {

// One row of expectations: the input, then the normalized path and its parts. The input also
// labels a failure.
struct Parts {
  const char* path;
  const char* full;
  const char* drive;
  const char* dir;
  const char* base;
  const char* suffix;
};

// Compares every part, and checks that the file name is the base name followed directly by the
// suffix.
void expectParts(const PathName& p, const Parts& c) {
  EXPECT_EQ(str(p.toString()), c.full) << c.path;
  EXPECT_EQ(str(p.drive()), c.drive) << c.path;
  EXPECT_EQ(str(p.directory()), c.dir) << c.path;
  EXPECT_EQ(str(p.basename()), c.base) << c.path;
  EXPECT_EQ(str(p.suffix()), c.suffix) << c.path;
  EXPECT_EQ(str(p.filename()), std::string(c.base) + c.suffix) << c.path;
}

} // namespace

// The suffix begins at the last dot of the file name, so "file.tar.png" gives "file.tar" and
// ".png", while ".hidden" is all suffix. The drive ends at the first colon, which leaves "d:e" as
// the base name of "c:d:e".
TEST(PathName, SplitsIntoParts) {
  const Parts cases[] = {
      {"dir\\sub\\file.tar.png", "dir/sub/file.tar.png", "", "dir/sub/", "file.tar", ".png"},
      {"c:/data/x", "c:/data/x", "c:", "/data/", "x", ""},
      {".hidden", ".hidden", "", "", "", ".hidden"},
      {"a/b/", "a/b/", "", "a/b/", "", ""},
      {"", "", "", "", "", ""},
      {"name", "name", "", "", "name", ""},
      {"/abs/x.y.z", "/abs/x.y.z", "", "/abs/", "x.y", ".z"},
      {"c:d:e", "c:d:e", "c:", "", "d:e", ""},
  };
  for (const Parts& c : cases)
    expectParts(PathName(lang::String(c.path)), c);
  // A default-constructed path equals one parsed from empty text.
  expectParts(PathName(), {"", "", "", "", "", ""});
}

// A ".." removes the segment before it, repeatedly: "a/b/../../c" becomes "a/../c" and then "c". A
// dot segment at the very end, with no slash after it, stays. A ".." at the start has nothing to
// remove, and what follows it is then left unfolded too.
TEST(PathName, FoldsDotSegments) {
  const char* cases[][2] = {
      {"a/./b", "a/b"},        {"./a", "a"},           {"a/b/../../c", "c"}, {"/a/../c", "/c"},
      {"../a/./b", "../a/./b"}, {"a/..", "a/.."},       {"a/b/../c", "a/c"},  {"a/../c", "c"},
      {"x/./y/./z", "x/y/z"},  {"a./b", "b"},          {"a/.", "a/."},       {"a\\.\\b", "a/b"},
      {"a/b/c/../../d", "a/d"}, {"./", ""},            {"..", ".."},         {"a/./../b", "b"},
  };
  for (auto& c : cases)
    EXPECT_EQ(str(PathName(lang::String(c[0])).toString()), c[1]) << c[0];
}

// One slash separates the parts however the two sides are written, and an empty first part adds
// none. Folding runs over the joined text, so "data" with "../up.png" gives "up.png".
TEST(PathName, Joins) {
  const char* cases[][3] = {
      {"data", "/images/a.png", "data/images/a.png"},
      {"data/", "a.png", "data/a.png"},
      {"", "/a.png", "/a.png"},
      {"data\\", "a.png", "data/a.png"},
      {"data", "\\a.png", "data/a.png"},
      {"data", "../up.png", "up.png"},
      {"res", "img/a.png", "res/img/a.png"},
  };
  for (auto& c : cases) {
    // The three ways to join, from lang::String, C strings and PathName objects, must agree.
    EXPECT_EQ(str(PathName(lang::String(c[0]), lang::String(c[1])).toString()), c[2]) << c[0] << " + " << c[1];
    EXPECT_EQ(str(PathName(c[0], c[1]).toString()), c[2]) << c[0] << " + " << c[1];
    EXPECT_EQ(str(PathName(PathName(c[0]), PathName(c[1])).toString()), c[2]) << c[0] << " + " << c[1];
  }
}

TEST(PathName, ParentAndCopies) {
  EXPECT_EQ(str(PathName("a/b/c.png").parent().toString()), "a/b");
  // A trailing slash does not count as a level of its own: the parent of "a/b/" is "a", not "a/b".
  EXPECT_EQ(str(PathName("a/b/").parent().toString()), "a");
  EXPECT_EQ(str(PathName("c.png").parent().toString()), "");
  EXPECT_EQ(str(PathName("").parent().toString()), "");

  PathName a("x/y/z.txt");
  PathName b(a);
  PathName c;
  c = a;
  // Replacing the source after copying shows that the copies keep their own text.
  a = PathName("other");
  expectParts(b, {"", "x/y/z.txt", "", "x/y/", "z", ".txt"});
  expectParts(c, {"", "x/y/z.txt", "", "x/y/", "z", ".txt"});
  // Self-assignment must leave the path intact.
  c = c;
  EXPECT_EQ(str(c.toString()), "x/y/z.txt");
  // Parsing its own parts.
  c.parse(c.c_str(), "w");
  // The first argument pointed into the object being rewritten, so this result needs parse to
  // finish with its input before overwriting it.
  EXPECT_EQ(str(c.toString()), "x/y/z.txt/w");
}

TEST(PathName, LengthLimits) {
  std::string p250(250, 'a');
  // 250 characters fail the length check before the buffer is considered.
  EXPECT_THROW_MSG(PathName(lang::String(p250.c_str())), io::IOException, "Too long path name: \"" + p250 + "\"");

  // 249 characters pass the length check but not the buffer (502 bytes needed).
  std::string p249(249, 'a');
  EXPECT_THROW_MSG(PathName(lang::String(p249.c_str())), io::IOException,
                   "Path name buffer overflow, 502 bytes. Initial path name was \"" + p249 + "\".");

  // 247 characters with directory, base name and suffix use exactly 500 bytes.
  std::string p247 = std::string(120, 'd') + "/" + std::string(120, 'b') + ".sfx";
  // 120 + 1 + 120 + 4 is 245, so two more letters of suffix bring it to 247.
  p247 += std::string(247 - p247.size(), 'x');
  ASSERT_EQ(p247.size(), 247u);
  PathName ok{lang::String(p247.c_str())};
  EXPECT_EQ(ok.used(), 500);
  EXPECT_EQ(str(ok.toString()), p247);
  // One more directory letter in front of the same tail. The path is within the length check but
  // needs 502 bytes, two over the buffer.
  std::string p248 = std::string(121, 'd') + p247.substr(120);
  ASSERT_EQ(p248.size(), 248u);
  EXPECT_THROW(PathName(lang::String(p248.c_str())), io::IOException);

  // A directory of 240 characters takes names up to 12 characters.
  std::string dir240(240, 'd');
  std::string n13(13, 'n');
  EXPECT_THROW_MSG(PathName(lang::String(dir240.c_str()), lang::String(n13.c_str())), io::IOException,
                   "Too long path name: \"" + dir240 + "\" and \"" + n13 + "\"");
  std::string n12(12, 'n');
  // 240 + 1 + 12 characters pass the join's length check, so the message must come from the buffer
  // check instead.
  try {
    PathName(lang::String(dir240.c_str()), lang::String(n12.c_str()));
    ADD_FAILURE() << "a 253-character path cannot fit the buffer";
  } catch (const io::IOException& e) {
    EXPECT_EQ(testfiles::message(e).rfind("Path name buffer overflow", 0), 0u) << testfiles::message(e);
  }
  // ...and is accepted when dot segments fold it short.
  std::string folding;
  while (folding.size() < 240)
    folding += "x/../";
  // 48 repeats of five characters. Each "x/../" cancels itself, so just the 12-character name
  // remains after folding.
  ASSERT_EQ(folding.size(), 240u);
  EXPECT_EQ(str(PathName(lang::String(folding.c_str()), lang::String(n12.c_str())).toString()), n12);
  std::string dir250(250, 'd');
  EXPECT_THROW(PathName(lang::String(dir250.c_str()), lang::String("a")), io::IOException);

  // The C-string forms are limited by the buffer only, and never overrun it.
  std::string huge(5000, 'h');
  // Nothing had been stored when the buffer check failed, so the quoted initial name is empty.
  EXPECT_THROW_MSG(PathName(huge.c_str()), io::IOException,
                   "Path name buffer overflow, 5003 bytes. Initial path name was \"\".");
  EXPECT_THROW(PathName(huge.c_str(), huge.c_str()), io::IOException);
  // Each half is acceptable alone, but the two together are far over the buffer.
  EXPECT_THROW(PathName(PathName(p247.c_str()), PathName(p247.c_str())), io::IOException);
}

TEST(PathName, MessagesNameThePathsWholeAndEscaped) {
  // A program's folder far longer than a path name, with terminal commands in it.
  std::string folder = "/home/\x1b[31m\xe2\x80\xae";
  // Starts at 14 bytes and grows by 201 a round, ending at 3632 after 18 rounds.
  while (folder.size() < 3600)
    folder += "/" + std::string(200, 'f');
  // The expected text is made with the same lang::printable, so the messages are tied to its
  // escaping. The short name below has its escapes spelled out by hand as an independent check.
  const std::string escapedFolder = str(lang::printable(lang::String(folder.c_str())));
  const std::string dir249(249, 'd');
  const std::string p249(249, 'a');
  const std::string name = "x\x1b[2J\n\\";
  const struct {
    const char* what;
    // The constructor call is deferred so that it runs inside the loop's try block. The lambdas
    // refer to the local strings above and must not outlive them.
    std::function<void()> make;
    std::string message;
  } cases[] = {
      {"a 3,600-byte path", [&] { PathName{lang::String(folder.c_str())}; },
       "Too long path name: \"" + escapedFolder + "\""},
      {"a 3,600-byte folder and the data folder's name", [&] { PathName(lang::String(folder.c_str()), "data"); },
       "Too long path name: \"" + escapedFolder + "\" and \"data\""},
      {"a 249-byte folder and a name that does not fit", [&] { PathName(lang::String(dir249.c_str()), name.c_str()); },
       "Too long path name: \"" + dir249 + "\" and \"x\\x1B[2J\\n\\\\\""},
      {"a name of 3,600 bytes", [&] { PathName("data", lang::String(folder.c_str())); },
       "Too long path name: \"data\" and \"" + escapedFolder + "\""},
      {"a path the buffer does not hold", [&] { PathName{lang::String(p249.c_str())}; },
       "Path name buffer overflow, 502 bytes. Initial path name was \"" + p249 + "\"."},
  };
  for (const auto& c : cases) {
    // A case that throws nothing fails with this marker in the comparison.
    std::string message = "<none>";
    try {
      c.make();
    } catch (const io::IOException& e) {
      message = testfiles::message(e);
    }
    EXPECT_EQ(c.message, message) << c.what;
  }
}

// parent() and filename() build new values from a path that may fill the buffer to its limit, so
// they are tried on paths of about 247 characters with the length placed in different parts.
TEST(PathName, ParentAndFilenameFitEveryAcceptedPath) {
  // The longest paths the buffer accepts, in every shape.
  const std::string shapes[] = {
      std::string(120, 'd') + "/" + std::string(122, 'b') + ".sfx",   // dir, base, suffix: 247
      std::string(248, 'b'),                                           // base only: 248
      std::string(247, 'd') + "/",                                     // dir only: 248
      "c:" + std::string(120, 'd') + "/" + std::string(120, 'b') + ".s", // drive too
      std::string(200, '/') + std::string(47, 'f'),
      std::string(245, 'x') + "/.",
  };
  for (const std::string& s : shapes) {
    PathName p(s.c_str());
    std::string full = str(p.toString());
    EXPECT_LE(p.used(), PathName::BUFFER_SIZE);
    std::string fn = str(p.filename());
    EXPECT_EQ(fn, str(p.basename()) + str(p.suffix()));
    EXPECT_EQ(full.substr(full.size() - fn.size()), fn);
    PathName parent = p.parent();
    std::string pp = str(parent.toString());
    // The parent must be strictly shorter, which is what makes the upward walk end; the 1 allows
    // an empty path to have an empty parent.
    EXPECT_LT(pp.size(), full.size() == 0 ? 1 : full.size());
    EXPECT_EQ(full.compare(0, pp.size(), pp), 0) << s.size();
    // Walk up to the root.
    for (int i = 0; i < 300 && parent.toString().length() > 0; ++i)
      parent = parent.parent();
    // The walk has room for 300 steps, more than these paths have characters, so a path left over
    // here means that parent() stopped making progress.
    EXPECT_EQ(parent.toString().length(), 0);
  }
}
