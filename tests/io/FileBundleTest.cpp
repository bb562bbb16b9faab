/*
 * Covers bundles, which pack many files into one and find each again by name, offset and size. An
 * index is text with four fields per entry: pack file, name, offset, size; parseIndex fills the
 * lookup table from it, and addFile adds entries by hand. Once a bundle is installed in
 * FileInputStream::sm_fileBundle, opening a listed name reads its slice of the pack like a file of
 * its own. The generating tests start from a directory tree and go through the index back to
 * reading an entry.
 */
#include "io/DataCorruptedException.h"
#include "io/FileBundle.h"
#include "io/IOException.h"
#include "io/FileInputStream.h"
#include "io/PathName.h"
#include "io/TestFiles.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using io::FileBundle;
using io::FileInputStream;
using io::InputStream;
using io::PathName;
using testfiles::str;

namespace {

// Expected names are joined by PathName so that they have the same form as the keys parseIndex
// makes from its directory argument.
std::string joined(const std::string& dir, const std::string& name) {
  return str(PathName(lang::String(dir.c_str()), lang::String(name.c_str())).toString());
}

// Installs a bundle for file opens and removes it again.
struct BundleScope {
  // The pointer is borrowed, so the bundle must be declared first and outlive the scope. The
  // destructor clears the static even when an ASSERT leaves the test early; it sets null rather
  // than the former value, so scopes must not be nested.
  explicit BundleScope(FileBundle* b) { FileInputStream::sm_fileBundle = b; }
  ~BundleScope() { FileInputStream::sm_fileBundle = nullptr; }
};

} // namespace

TEST(FileBundle, ParsesIndexRecords) {
  testfiles::TempDir dir;
  // Three spellings of the same two records: line breaks and commas separate fields alike, and
  // empty fields are skipped.
  const char* forms[] = {
      "data.bin,img/a.png,0,10\ndata.bin,img/b.png,10,5\n",
      "data.bin,img/a.png,0,10,data.bin,img/b.png,10,5",
      "\n\ndata.bin,img/a.png,0,10\n\n\ndata.bin,,img/b.png,10,5\n\n",
  };
  for (const char* text : forms) {
    testfiles::writeFile(dir / "index.txt", text);
    FileBundle b;
    b.parseIndex((dir / "index.txt").c_str(), "res");
    std::string a = joined("res", "img/a.png");
    ASSERT_TRUE(b.containsFile(a.c_str())) << text;
    EXPECT_EQ(b.getOffset(a.c_str()), 0);
    EXPECT_EQ(b.getSize(a.c_str()), 10);
    EXPECT_EQ(str(b.getBundle(a.c_str())), joined("res", "data.bin"));
    std::string bb = joined("res", "img/b.png");
    EXPECT_EQ(b.getOffset(bb.c_str()), 10);
    EXPECT_EQ(b.getSize(bb.c_str()), 5);
    int entries = 0;
    for (FileBundle::Iterator it = b.begin(); it != b.end(); ++it)
      ++entries;
    EXPECT_EQ(entries, 2);
  }
}

TEST(FileBundle, CorruptedIndexes) {
  testfiles::TempDir dir;
  std::string index = dir / "index.txt";

  testfiles::writeFile(index, "");
  FileBundle empty;
  // An index without a single record is an error, and so is one made of separators alone.
  EXPECT_THROW_MSG(empty.parseIndex(index.c_str(), ""), io::DataCorruptedException, "FileBundle corrupted");
  testfiles::writeFile(index, ",\n,,\n");
  EXPECT_THROW_MSG(empty.parseIndex(index.c_str(), ""), io::DataCorruptedException, "FileBundle corrupted");

  // A truncated last record keeps the records before it.
  testfiles::writeFile(index, "d.bin,a,0,1\nd.bin,b,1,2\nd.bin,c,3\n");
  FileBundle truncated;
  EXPECT_THROW_MSG(truncated.parseIndex(index.c_str(), ""), io::DataCorruptedException, "FileBundle corrupted");
  EXPECT_TRUE(truncated.containsFile("a"));
  EXPECT_TRUE(truncated.containsFile("b"));
  EXPECT_FALSE(truncated.containsFile("c"));

  // Negative offsets and sizes.
  const char* negatives[] = {"d.bin,a,0,1\nd.bin,n,-5,2\n", "d.bin,a,0,1\nd.bin,n,5,-2\n"};
  for (const char* text : negatives) {
    testfiles::writeFile(index, text);
    FileBundle b;
    EXPECT_THROW_MSG(b.parseIndex(index.c_str(), ""), io::DataCorruptedException, "FileBundle corrupted");
    EXPECT_TRUE(b.containsFile("a"));
    EXPECT_FALSE(b.containsFile("n"));
  }

  // A missing index file is the file stream's error.
  EXPECT_THROW(empty.parseIndex((dir / "none.txt").c_str(), ""), io::IOException);
}

TEST(FileBundle, LookupRules) {
  FileBundle b;
  b.addFile("a.txt", "pack.bin", 1, 2);
  b.addFile("a.txt", "pack2.bin", 3, 4); // the later entry wins
  EXPECT_EQ(b.getOffset("a.txt"), 3);
  EXPECT_EQ(b.getSize("a.txt"), 4);
  EXPECT_EQ(str(b.getBundle("a.txt")), "pack2.bin");
  EXPECT_FALSE(b.containsFile("A.TXT"));
  EXPECT_FALSE(b.containsFile("b.txt"));
  EXPECT_THROW_MSG(b.getSize("b.txt"), lang::Exception, "File not found in bundle");
  EXPECT_THROW_MSG(b.getOffset("b.txt"), lang::Exception, "File not found in bundle");
  EXPECT_THROW_MSG(b.getBundle("b.txt"), lang::Exception, "File not found in bundle");
  // The failed lookups above must not have added the name.
  EXPECT_FALSE(b.containsFile("b.txt"));
}

TEST(FileBundle, EntriesReadThroughTheFileStream) {
  testfiles::TempDir dir;
  std::string pack = dir / "pack.bin";
  std::string bytes(120, '.');
  // Each byte equals its position in the pack, so entry byte i must read as 100 + i.
  for (int i = 0; i < 120; ++i)
    bytes[i] = static_cast<char>(i);
  testfiles::writeFile(pack, bytes);
  FileBundle b;
  b.addFile("a.txt", pack.c_str(), 100, 5);
  BundleScope scope(&b);

  FileInputStream in("a.txt");
  EXPECT_EQ(str(in.toString()), "a.txt");
  EXPECT_EQ(in.available(), 5);
  char buf[16];
  // The pack goes on to byte 119, but the read stops at the entry's fifth byte, 104.
  ASSERT_EQ(in.read(buf, 10), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(buf[i], static_cast<char>(100 + i));
  EXPECT_EQ(in.read(buf, 10), 0);
  EXPECT_TRUE(in.seek(1, InputStream::SEEKMODE_SET));
  ASSERT_EQ(in.read(buf, 1), 1);
  EXPECT_EQ(buf[0], static_cast<char>(101));
  EXPECT_EQ(in.available(), 3);
  EXPECT_EQ(in.skip(2), 2);
  EXPECT_EQ(in.skip(5), 1);
  EXPECT_EQ(in.available(), 0);
  EXPECT_TRUE(in.seek(-2, InputStream::SEEKMODE_END));
  EXPECT_EQ(in.read(buf, 10), 2);
  EXPECT_EQ(buf[0], static_cast<char>(103));

  // Unlisted names are plain files.
  testfiles::writeFile(dir / "plain.txt", "plain");
  FileInputStream plain((dir / "plain.txt").c_str());
  EXPECT_EQ(plain.available(), 5);
}

TEST(FileBundle, SeeksCannotLeaveTheEntry) {
  testfiles::TempDir dir;
  std::string pack = dir / "pack.bin";
  testfiles::writeFile(pack, "0123456789abcdefghij");
  FileBundle b;
  // The entry is "abcde", with digits before it and letters after it that a wrong seek would
  // reach.
  b.addFile("e", pack.c_str(), 10, 5);
  BundleScope scope(&b);
  FileInputStream in("e");
  char buf[32];

  // Each is tried from position 2 of 5: CUR -3 gives -1, CUR 4 gives 6, END -6 gives -1. Most of
  // these targets exist in the pack, so the limits have to come from the entry.
  struct Case {
    int offset;
    InputStream::SeekMode mode;
  } refused[] = {
      {-1, InputStream::SEEKMODE_SET}, {6, InputStream::SEEKMODE_SET},  {1000, InputStream::SEEKMODE_SET},
      {-6, InputStream::SEEKMODE_END}, {1, InputStream::SEEKMODE_END},  {-3, InputStream::SEEKMODE_CUR},
      {4, InputStream::SEEKMODE_CUR},  {-2147483647 - 1, InputStream::SEEKMODE_CUR},
  };
  for (const Case& c : refused) {
    ASSERT_TRUE(in.seek(2, InputStream::SEEKMODE_SET));
    EXPECT_FALSE(in.seek(c.offset, c.mode)) << c.offset << " mode " << c.mode;
    EXPECT_EQ(in.available(), 3) << c.offset;
    // Reading on gives "cde" only if the refused seek left the file position alone as well.
    ASSERT_EQ(in.read(buf, 32), 3);
    EXPECT_EQ(std::string(buf, 3), "cde");
  }
  // The entry's very end is a valid position.
  EXPECT_TRUE(in.seek(5, InputStream::SEEKMODE_SET));
  EXPECT_EQ(in.read(buf, 32), 0);
  EXPECT_TRUE(in.seek(0, InputStream::SEEKMODE_END));
  EXPECT_EQ(in.available(), 0);
  EXPECT_TRUE(in.seek(-5, InputStream::SEEKMODE_CUR));
  EXPECT_EQ(in.read(buf, 32), 5);
  EXPECT_EQ(std::string(buf, 5), "abcde");
}

TEST(FileBundle, GenerateAndReadBack) {
  testfiles::TempDir dir;
  std::string root = dir / "root";
  testfiles::writeFile(root + "/a.dat", "abc");
  testfiles::writeFile(root + "/b.dat", "");
  testfiles::writeFile(root + "/c.dat", "1234567");
  testfiles::writeFile(root + "/sub/d.dat", "dd");
  // Left out through the excluded word, which matches without regard to case and need not be the
  // whole name.
  testfiles::writeFile(root + "/skipme_longer.dat", "no");
  testfiles::writeFile(root + "/open.dat", "others may write");
  // chmod sets the exact mode, whatever the umask. A file that others may write is kept out of the
  // bundle.
  chmod((root + "/open.dat").c_str(), 0666);
  std::string out = dir / "out";
  mkdir(out.c_str(), 0755);
  std::string index = out + "/index.txt";
  std::string pack = out + "/bundle.bin";

  lang::Array<lang::String> excluded;
  excluded.add("SKIPME");
  // The pattern also takes matching files in subdirectories. The directory passed after it is cut
  // from the names, so root/a.dat is stored.
  FileBundle::generateBundle(index.c_str(), pack.c_str(), (root + "/*.dat").c_str(), (dir.path() + "/").c_str(),
                             excluded);

  // Contents are joined in index order with nothing between: a.dat takes 0 to 2, the empty b.dat
  // sits at 3, c.dat starts at 3 too, and d.dat at 3 + 7 = 10.
  EXPECT_EQ(testfiles::readFile(pack), "abc1234567dd");
  EXPECT_EQ(testfiles::readFile(index), "out/bundle.bin,root/a.dat,0,3\n"
                                        "out/bundle.bin,root/b.dat,3,0\n"
                                        "out/bundle.bin,root/c.dat,3,7\n"
                                        "out/bundle.bin,root/sub/d.dat,10,2\n");

  FileBundle b;
  // The directory cut off above is put back here, so entries are found by full path.
  b.parseIndex(index.c_str(), dir.path().c_str());
  BundleScope scope(&b);
  std::string c = root + "/c.dat";
  ASSERT_TRUE(b.containsFile(c.c_str()));
  FileInputStream in(c.c_str());
  char buf[16];
  ASSERT_EQ(in.read(buf, 16), 7);
  EXPECT_EQ(std::string(buf, 7), "1234567");
  // Shares offset 3 with c.dat; its size of 0 keeps the read from returning c.dat's bytes.
  FileInputStream empty((root + "/b.dat").c_str());
  EXPECT_EQ(empty.available(), 0);
  EXPECT_EQ(empty.read(buf, 16), 0);
}

TEST(FileBundle, GenerateRefusesNamesThatWouldSplitARecord) {
  testfiles::TempDir dir;
  std::string root = dir / "root";
  // A comma separates index fields, so this name would be read back as two.
  testfiles::writeFile(root + "/a,b.dat", "abc");
  std::string index = dir / "index.txt";
  std::string pack = dir / "bundle.bin";
  EXPECT_THROW_MSG(FileBundle::generateBundle(index.c_str(), pack.c_str(), (root + "/*.dat").c_str(),
                                              (dir.path() + "/").c_str(), lang::Array<lang::String>()),
                   io::IOException, "File name " + root + "/a,b.dat cannot be stored in a bundle index");
}
