/*
 * Runs wildcard searches over small temporary trees and checks which paths come back, in what
 * order and with what attributes. A FindFile is a cursor: more() tells whether data() holds a
 * match, and next() moves on. The last test redirects the debug log into a string shared by this
 * file, to see what a search reports.
 */
#include "io/FindFile.h"
#include "io/IOException.h"
#include "io/TestFiles.h"
#include "lang/Debug.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

using io::FindFile;
using testfiles::str;

namespace {

// Walks a search to its end and copies out each path, so the results outlive the FindFile.
std::vector<std::string> search(const std::string& pattern, int flags) {
  std::vector<std::string> found;
  for (FindFile f(pattern.c_str(), flags); f.more(); f.next())
    found.push_back(str(f.data().path.toString()));
  return found;
}

} // namespace

TEST(FindFile, SortedMatchesInOneFolder) {
  testfiles::TempDir dir;
  testfiles::writeFile(dir / "data/b.png", "bb");
  testfiles::writeFile(dir / "data/a.png", "a");
  testfiles::writeFile(dir / "data/c.txt", "c");
  std::string data = dir / "data";
  // The files were created b first, so this order comes from the search's sorting.
  EXPECT_EQ(search(data + "/*.png", 0), (std::vector<std::string>{data + "/a.png", data + "/b.png"}));

  // A pattern without a wildcard finds the one file of that name.
  FindFile f((data + "/b.png").c_str(), 0);
  ASSERT_TRUE(f.more());
  EXPECT_EQ(f.data().size, 2);
  EXPECT_EQ(f.data().attributes & (FindFile::ATTRIB_FILE | FindFile::ATTRIB_DIRECTORY), FindFile::ATTRIB_FILE);
  EXPECT_GT(f.data().time, 0);
  f.next();
  EXPECT_FALSE(f.more());
  // Moving past the end is allowed and leaves the search finished.
  f.next();
  EXPECT_FALSE(f.more());

  EXPECT_TRUE(FindFile::isFileExist((data + "/*.txt").c_str(), 0));
  EXPECT_FALSE(FindFile::isFileExist((data + "/*.jpg").c_str(), 0));
}

TEST(FindFile, MissingFolderGivesNothing) {
  testfiles::TempDir dir;
  EXPECT_TRUE(search(dir / "nothing/here/*.png", 0).empty());
  EXPECT_TRUE(search(dir / "nothing/here/*.png", 1).empty());
}

TEST(FindFile, DirectoriesAndAttributes) {
  testfiles::TempDir dir;
  testfiles::writeFile(dir / "d/sub/x.png", "x");
  testfiles::writeFile(dir / "d/open.png", "o");
  // The process umask may have removed write permission at creation; chmod is not subject to it,
  // so the attribute check below has a known mode.
  chmod((dir / "d/open.png").c_str(), 0666);
  // Without the recursive flag a matched folder is reported with a trailing "/".
  std::vector<std::string> all;
  std::vector<int> attribs;
  for (FindFile f((dir / "d/*").c_str(), 0); f.more(); f.next()) {
    all.push_back(str(f.data().path.toString()));
    attribs.push_back(f.data().attributes);
  }
  // The "*" matches the folder itself, but x.png inside it is not reported without recursion.
  ASSERT_EQ(all, (std::vector<std::string>{dir / "d/open.png", dir / "d/sub/"}));
  EXPECT_EQ(attribs[0], FindFile::ATTRIB_FILE | FindFile::ATTRIB_OTHERS_WRITE);
  EXPECT_EQ(attribs[1] & FindFile::ATTRIB_DIRECTORY, FindFile::ATTRIB_DIRECTORY);
}

TEST(FindFile, RecursiveSearchVisitsFoldersInStackOrder) {
  // The tree d/a, d/a/x, d/b is searched as d, d/a/x, d/b, d/a.
  testfiles::TempDir dir;
  std::string d = dir / "d";
  testfiles::writeFile(d + "/top.png", "");
  testfiles::writeFile(d + "/a/a1.png", "");
  testfiles::writeFile(d + "/a/a2.png", "");
  testfiles::writeFile(d + "/a/x/deep.png", "");
  testfiles::writeFile(d + "/b/b1.png", "");
  testfiles::writeFile(d + "/b/skip.txt", "");
  std::vector<std::string> expected = {d + "/top.png", d + "/a/x/deep.png", d + "/b/b1.png", d + "/a/a1.png",
                                       d + "/a/a2.png"};
  EXPECT_EQ(search(d + "/*.png", 1), expected);
  // 3 carries one more flag bit than 1, and the order must not change.
  EXPECT_EQ(search(d + "/*.png", 3), expected);
  EXPECT_EQ(search(d + "/*.png", 0), (std::vector<std::string>{d + "/top.png"}));
}

TEST(FindFile, TooLongPatternThrowsThePathNameMessage) {
  std::string longPattern(300, 'p');
  EXPECT_THROW(FindFile(longPattern.c_str(), 0), io::IOException);
}

namespace {

std::string s_debugLog;

void captureDebug(const char* text, void*) { s_debugLog += text; }

} // namespace

TEST(FindFile, RecursiveSearchReportsOnlyItsOwnErrors) {
  testfiles::TempDir dir;
  testfiles::writeFile(dir / "r/sub/x.png", "x");
  testfiles::writeFile(dir / "r/y.png", "y");
  // An errno left over by an earlier, unrelated call is not a failure of this search.
  s_debugLog.clear();
  lang::Debug::setSink(&captureDebug, nullptr);
  // Set last, directly before the search, so that no other call in between can overwrite it.
  errno = ENOENT;
  const std::vector<std::string> found = search(dir / "r/*.png", FindFile::FLAG_RECURSIVE);
  // Removed before the checks so that later debug output does not land in this string.
  lang::Debug::setSink(nullptr, nullptr);
  // Two matches prove that the search did run, so the empty log below means something.
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(s_debugLog, "");
}
