/*
 * Exercises the file-backed input and output streams on real files, by plain path, by open
 * descriptor and below a root folder. Most tests create a temporary folder, fill it with helpers,
 * run a stream over it and compare bytes, positions or exception messages. Output streams sit in
 * inner blocks so that they are destroyed before the file is read back. The root paths are static
 * state shared by the whole process, so the AppDataTest fixture resets both after each of its
 * tests.
 */
#include "io/AppDataInputStream.h"
#include "io/AppDataOutputStream.h"
#include "io/FileInputStream.h"
#include "io/FileNotFoundException.h"
#include "io/FileOutputStream.h"
#include "io/IOException.h"
#include "io/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

using io::FileInputStream;
using io::InputStream;
using testfiles::str;

TEST(FileInputStream, MissingFileReportsTheNameAndErrno) {
  // Errno 2 is ENOENT. The relative path relies on the working directory holding no such file,
  // which is why tests that change that directory must restore it.
  EXPECT_THROW_MSG(FileInputStream("data/x.png"), io::IOException, "Failed to open data/x.png with errno 2");
}

TEST(FileInputStream, LongNamesAreShortenedInOpenMessages) {
  std::string name128 = "missing/" + std::string(120, 'n');
  ASSERT_EQ(name128.size(), 128u);
  // 8 + 120 characters make 128, the longest name shown here to be quoted whole.
  EXPECT_THROW_MSG(FileInputStream(name128.c_str()), io::IOException, "Failed to open " + name128 + " with errno 2");

  std::string name200 = "missing/" + std::string(188, 'm') + "1234";
  ASSERT_EQ(name200.size(), 200u);
  // From 200 characters the message drops the first 76 and keeps the last 124, so "... " plus the
  // tail is 128 again. The "1234" ending shows that the end of the path survives.
  EXPECT_THROW_MSG(FileInputStream(name200.c_str()), io::IOException,
                   "Failed to open ... " + name200.substr(76) + " with errno 2");
}

TEST(FileInputStream, ReadSkipSeekAvailable) {
  testfiles::TempDir dir;
  std::string path = dir / "ten.bin";
  testfiles::writeFile(path, "0123456789");
  FileInputStream in(path.c_str());
  EXPECT_EQ(str(in.toString()), path);
  char buf[16];
  EXPECT_EQ(in.available(), 10);
  EXPECT_EQ(in.read(buf, 4), 4);
  EXPECT_EQ(in.available(), 6);
  // A skip past the end is cut to what is left, 10 - 4 = 6, and the read after it gives 0 instead
  // of throwing.
  EXPECT_EQ(in.skip(100), 6);
  EXPECT_EQ(in.read(buf, 4), 0);
  // Two bytes before the end is offset 8, so a request for 10 comes back short with "89".
  EXPECT_TRUE(in.seek(-2, InputStream::SEEKMODE_END));
  EXPECT_EQ(in.read(buf, 10), 2);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_TRUE(in.seek(1, InputStream::SEEKMODE_SET));
  // The current-position mode adds to the earlier seek: 1 + 2 = 3, where the byte is '3'.
  EXPECT_TRUE(in.seek(2, InputStream::SEEKMODE_CUR));
  EXPECT_EQ(in.read(buf, 1), 1);
  EXPECT_EQ(buf[0], '3');
  // A target before the start or an unknown mode is refused by a false result, not by an
  // exception.
  EXPECT_FALSE(in.seek(-1, InputStream::SEEKMODE_SET));
  EXPECT_FALSE(in.seek(0, static_cast<InputStream::SeekMode>(3)));
  EXPECT_EQ(in.skip(0), 0);
  EXPECT_EQ(in.read(buf, 0), 0);
}

TEST(FileInputStream, ReadsAnOpenDescriptorAndClosesIt) {
  testfiles::TempDir dir;
  std::string path = dir / "ten.bin";
  testfiles::writeFile(path, "0123456789");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The stream starts at the descriptor's own position, so from offset 2 it delivers 10 - 2 = 8
  // bytes.
  ASSERT_EQ(::lseek(fd, 2, SEEK_SET), 2);
  {
    FileInputStream in(fd, "the file");
    EXPECT_EQ(str(in.toString()), "the file");
    EXPECT_EQ(in.regularFileSize(8), 8);
    char buf[16];
    EXPECT_EQ(in.read(buf, 16), 8);
    EXPECT_EQ(std::string(buf, 8), "23456789");
  }
  // The stream owns the descriptor it is given and closes it in its destructor; fcntl then fails
  // on the number. Opening anything between the block and this check could reuse the number and
  // spoil the result.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "still open";

  // A descriptor that cannot be read is refused, and closed.
  const int written = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(written, 0);
  // Errno 22 is EINVAL. Ownership passes even when the constructor throws, so the caller must not
  // close the descriptor again.
  EXPECT_THROW_MSG(FileInputStream(written, "the file"), io::IOException, "Failed to open the file with errno 22");
  EXPECT_EQ(::fcntl(written, F_GETFD), -1) << "still open";
  // Errno 9 is EBADF, the error for a number that is no open descriptor.
  EXPECT_THROW_MSG(FileInputStream(-1, "the file"), io::IOException, "Failed to open the file with errno 9");
}

TEST(FileInputStream, ReadErrorIsThrown) {
  testfiles::TempDir dir;
  // A folder opens for reading but cannot be read.
  FileInputStream in(dir.path().c_str());
  char buf[8];
  // The constructor succeeds and the error surfaces at the first read. The message carries the
  // requested size, 8.
  EXPECT_THROW_MSG(in.read(buf, 8), io::IOException, "Failed to read 8 bytes from " + dir.path());
}

TEST(FileOutputStream, CreatesTruncatesAndWrites) {
  testfiles::TempDir dir;
  std::string path = dir / "out.bin";
  // The old text is longer than the new, so a stream that failed to truncate would leave a visible
  // tail.
  testfiles::writeFile(path, "old contents");
  {
    io::FileOutputStream out(path.c_str());
    // The file is already empty once the stream is constructed, before the first write.
    EXPECT_EQ(testfiles::readFile(path), "");
    out.write("ab", 2);
    out.write("", 0);
    out.write("c", 1);
    EXPECT_EQ(str(out.toString()), path);
  }
  EXPECT_EQ(testfiles::readFile(path), "abc");
}

TEST(FileOutputStream, OpenFailureIsFileNotFound) {
  testfiles::TempDir dir;
  // The stream does not create intermediate folders, so the open fails although the temporary
  // folder exists.
  std::string path = dir / "no/such/folder/out.bin";
  EXPECT_THROW_MSG(io::FileOutputStream(path.c_str()), io::FileNotFoundException,
                   "Failed to open " + path + " for writing");
}

TEST(FileOutputStream, WriteErrorIsThrown) {
  // On Linux this device accepts an open but fails writes as if the disk were full. Systems
  // without it skip the test.
  if (access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "no /dev/full";
  io::FileOutputStream out("/dev/full");
  // 1 << 16 is 65536, the count expected in the message.
  std::string big(1 << 16, 'x');
  EXPECT_THROW_MSG(out.write(big.data(), static_cast<int>(big.size())), io::IOException,
                   "Failed to write 65536 bytes to /dev/full");
}

// Gives each test its own temporary folder and puts the shared roots back afterwards.
class AppDataTest : public ::testing::Test {
protected:
  // Runs even when an assertion has ended the test early. Without it a later test would resolve
  // its names below this test's folder.
  void TearDown() override {
    io::AppDataInputStream::setRootPath("");
    io::AppDataOutputStream::setRootPath("");
  }
  testfiles::TempDir dir;
};

TEST_F(AppDataTest, RootWithAndWithoutSlash) {
  testfiles::writeFile(dir / "settings.lua", "x=1");
  // Both spellings must give the same path, with a single slash before the name.
  const std::string roots[] = {dir.path(), dir.path() + "/"};
  for (const std::string& root : roots) {
    io::AppDataInputStream::setRootPath(root.c_str());
    io::AppDataInputStream in("settings.lua");
    EXPECT_EQ(str(in.toString()), dir / "settings.lua");
    EXPECT_EQ(in.available(), 3);
    char buf[8];
    EXPECT_EQ(in.read(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "x=1");
    EXPECT_TRUE(in.seek(-1, InputStream::SEEKMODE_END));
    EXPECT_EQ(in.available(), 1);
    EXPECT_TRUE(in.seek(1, InputStream::SEEKMODE_SET));
    // 1 + 1 leaves the position at 2 of 3 bytes, so the skip of 5 below can discard just one.
    EXPECT_TRUE(in.seek(1, InputStream::SEEKMODE_CUR));
    EXPECT_EQ(in.skip(5), 1); // the default skip reads and discards
    EXPECT_FALSE(in.seek(-5, InputStream::SEEKMODE_SET));
    EXPECT_FALSE(in.seek(0, static_cast<InputStream::SeekMode>(9)));
  }
  // A leading slash or backslash of the name is dropped.
  io::AppDataInputStream::setRootPath(dir.path().c_str());
  EXPECT_EQ(str(io::AppDataInputStream("/settings.lua").toString()), dir / "settings.lua");
  EXPECT_EQ(str(io::AppDataInputStream("\\settings.lua").toString()), dir / "settings.lua");
}

TEST_F(AppDataTest, RootIsTakenAsTheSystemNamesIt) {
  // A backslash or a ".." in the user's data folder is part of a name: the
  // streams read and write in that very folder, not in one its name seems to make.
  for (const char* folder : {"back\\slash", "x\\..\\y"}) {
    SCOPED_TRACE(folder);
    // On POSIX systems a backslash is an ordinary character in a file name, so each of these is
    // one folder directly below dir.
    const std::string root = dir / folder;
    std::filesystem::create_directories(root);
    testfiles::writeFile(root + "/settings.lua", "old");
    io::AppDataInputStream::setRootPath(root.c_str());
    io::AppDataOutputStream::setRootPath(root.c_str());
    {
      io::AppDataInputStream in("settings.lua");
      char buf[4];
      EXPECT_EQ(in.read(buf, 4), 3);
      EXPECT_EQ(std::string(buf, 3), "old");
    }
    {
      // The name, unlike the root, is folded: "sub\\.." cancels out, so no folder "sub" has to
      // exist.
      io::AppDataOutputStream out("sub\\..\\highscores.lua");
      out.write("new", 3);
      EXPECT_EQ(str(out.toString()), root + "/highscores.lua");
    }
    EXPECT_EQ(testfiles::readFile(root + "/highscores.lua"), "new");
  }
  // Had the root been converted like a name, "back\\slash" would have become back/slash and
  // "x\\..\\y" would have folded to y.
  EXPECT_FALSE(std::filesystem::exists(dir / "back/slash"));
  EXPECT_FALSE(std::filesystem::exists(dir / "y/highscores.lua"));
}

TEST_F(AppDataTest, EmptyRootIsTheWorkingDirectory) {
  // The working directory belongs to the whole process, so it is saved here and restored after
  // both streams are closed. No root is set, because the empty root is the case under test.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // The folder's path must be absolute, as it is used both while the process is inside the folder
  // and after it has left.
  testfiles::writeFile(dir / "rel.lua", "abc");
  {
    io::AppDataInputStream in("rel.lua");
    EXPECT_EQ(str(in.toString()), "rel.lua");
    EXPECT_EQ(in.available(), 3);
  }
  {
    io::AppDataOutputStream out("made.lua");
    out.write("zz", 2);
    EXPECT_EQ(str(out.toString()), "made.lua");
  }
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(testfiles::readFile(dir / "made.lua"), "zz");
}

TEST_F(AppDataTest, OutputWritesBelowItsOwnRoot) {
  // Two different roots show that the reader and the writer do not share one setting: the file
  // written below dir is not found below other.
  testfiles::TempDir other;
  io::AppDataOutputStream::setRootPath(dir.path().c_str());
  io::AppDataInputStream::setRootPath(other.path().c_str());
  {
    io::AppDataOutputStream out("highscores.lua");
    out.write("data", 4);
    EXPECT_EQ(str(out.toString()), dir / "highscores.lua");
  }
  EXPECT_EQ(testfiles::readFile(dir / "highscores.lua"), "data");
  EXPECT_THROW_MSG(io::AppDataInputStream("highscores.lua"), io::IOException,
                   "Failed to open " + other / "highscores.lua");
}

TEST_F(AppDataTest, OpenFailures) {
  std::string missing = dir / "missing";
  io::AppDataOutputStream::setRootPath(missing.c_str());
  // The writer throws io::IOException itself, not a FileNotFoundException.
  bool thrown = false;
  // Written out by hand because a check for IOException would also accept the derived
  // FileNotFoundException. The derived handler must come first, or the base handler would take
  // both.
  try {
    io::AppDataOutputStream out("settings.lua");
  } catch (const io::FileNotFoundException&) {
    ADD_FAILURE() << "FileNotFoundException";
    thrown = true;
  } catch (const io::IOException& e) {
    thrown = true;
    EXPECT_EQ(testfiles::message(e), "Failed to open " + missing + "/settings.lua for writing, with errno " +
                                         std::to_string(ENOENT));
  }
  EXPECT_TRUE(thrown);

  // A long full path is shortened in the reader's message.
  std::string longName(150, 'q');
  io::AppDataInputStream::setRootPath(missing.c_str());
  std::string full = missing + "/" + longName;
  EXPECT_THROW_MSG(io::AppDataInputStream(longName.c_str()), io::IOException,
                   "Failed to open ... " + full.substr(full.size() - 124));
}

TEST_F(AppDataTest, ARootOfAnyLengthTakesItsFilesAndOnlyATooLongNameFails) {
  // Roots past the length of a path name, up to near the longest path the system takes.
  for (size_t length : {240u, 260u, 1000u, 4000u}) {
    std::string root = dir.path();
    // Each round adds 101 bytes, and the last name fills the gap. From a 20-byte folder to 240:
    // 121, 222, then "/" and 17 letters. Names stay within 100 bytes, and the temporary folder
    // must itself be shorter than the target length.
    while (root.size() + 101 < length)
      root += "/" + std::string(100, 'r');
    root += "/" + std::string(length - root.size() - 1, 'r');
    ASSERT_EQ(root.size(), length);
    std::filesystem::create_directories(root);
    io::AppDataInputStream::setRootPath(root.c_str());
    io::AppDataOutputStream::setRootPath(root.c_str());
    {
      io::AppDataOutputStream out("settings.lua");
      EXPECT_EQ(str(out.toString()), root + "/settings.lua");
      out.write("x=1", 3);
    }
    // The leading slash is dropped, so this opens the file just written.
    io::AppDataInputStream in("/settings.lua");
    EXPECT_EQ(str(in.toString()), root + "/settings.lua");
    char buf[8];
    EXPECT_EQ(in.read(buf, 8), 3) << length;
    EXPECT_EQ(std::string(buf, 3), "x=1") << length;
  }
  // The name is held to io::PathName's limits.
  const std::string name(250, 'n');
  // The roots are still 4000 bytes long here, yet the message quotes just the name that was
  // refused.
  const std::string msg = "Too long path name: \"" + name + "\"";
  EXPECT_THROW_MSG(io::AppDataInputStream(name.c_str()), io::IOException, msg);
  EXPECT_THROW_MSG(io::AppDataOutputStream(name.c_str()), io::IOException, msg);
}
