// The size of a file that a caller reads whole: only regular files, checked
// on the open descriptor, and at most the caller's limit. Folders, devices
// and pipes are refused naming the file; a pipe opens without waiting for a
// writer.
#include "io/AppDataInputStream.h"
#include "io/FileBundle.h"
#include "io/FileInputStream.h"
#include "io/IOException.h"
#include "io/TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using io::AppDataInputStream;
using io::FileInputStream;

namespace {

/** Makes the file kinds at dir/name: "folder", "device" (a link to /dev/zero), "pipe". */
void make(const testfiles::TempDir& dir, const std::string& name, const std::string& kind) {
  const std::string path = dir / name;
  // A kind other than the first two makes a pipe. ASSERT_EQ needs a void function and leaves only
  // this helper, so the calling test goes on after a failed mkfifo.
  if (kind == "folder")
    std::filesystem::create_directory(path);
  else if (kind == "device")
    std::filesystem::create_symlink("/dev/zero", path);
  else
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
}

// The root path is state of the class, not of one stream, so it is set only for a scope. Declared
// after the TempDir, it is reset before the folder goes.
struct RootScope {
  explicit RootScope(const std::string& root) { AppDataInputStream::setRootPath(root.c_str()); }
  ~RootScope() { AppDataInputStream::setRootPath(""); }
};

} // namespace

TEST(RegularFileSize, OtherKindsOfFileAreRefusedNamingThem) {
  testfiles::TempDir dir;
  RootScope root(dir.path());
  for (const char* kind : {"folder", "device", "pipe"}) {
    const std::string name = std::string(kind) + ".lua";
    make(dir, name, kind);
    // The constructors stand outside the throw checks: opening must succeed for all three kinds,
    // and only the size query refuses them.
    FileInputStream file((dir / name).c_str());
    EXPECT_THROW_MSG(file.regularFileSize(INT_MAX), io::IOException, dir / name + " is not a regular file");
    AppDataInputStream appData(name.c_str());
    EXPECT_THROW_MSG(appData.regularFileSize(INT_MAX), io::IOException, dir / name + " is not a regular file");
  }
}

TEST(RegularFileSize, SizeFromThePositionUpToTheLimit) {
  testfiles::TempDir dir;
  RootScope root(dir.path());
  testfiles::writeFile(dir / "ten.bin", "0123456789");

  FileInputStream file((dir / "ten.bin").c_str());
  EXPECT_EQ(10, file.regularFileSize(10));
  char buffer[4];
  ASSERT_EQ(4, file.read(buffer, 4));
  // Four of the ten bytes are read, so six remain: a limit of 6 passes, as it is inclusive, and 5
  // throws.
  EXPECT_EQ(6, file.regularFileSize(6));
  EXPECT_THROW_MSG(file.regularFileSize(5), io::IOException, dir / "ten.bin" + " is larger than 5 bytes");

  AppDataInputStream appData("ten.bin");
  EXPECT_EQ(10, appData.regularFileSize(10));
  EXPECT_THROW_MSG(appData.regularFileSize(9), io::IOException, dir / "ten.bin" + " is larger than 9 bytes");
}

TEST(RegularFileSize, LargeSparseFileIsMeasuredNotRead) {
  testfiles::TempDir dir;
  testfiles::writeFile(dir / "large.bin", "");
  // 3ll << 30 is 3221225472 bytes, above INT_MAX, and the shift would overflow a plain int.
  // available() has to cap at 2147483647 for such a file.
  std::filesystem::resize_file(dir / "large.bin", 3ll << 30);
  FileInputStream file((dir / "large.bin").c_str());
  EXPECT_THROW_MSG(file.regularFileSize(16 << 20), io::IOException, dir / "large.bin" + " is larger than 16777216 bytes");
  EXPECT_EQ(INT_MAX, file.available());
}

TEST(RegularFileSize, BundleEntryCountsItsOwnBytes) {
  testfiles::TempDir dir;
  testfiles::writeFile(dir / "pack.bin", "headerABCDEtrailer");
  // The index line gives the pack file, the entry name, the offset and the length: 6 skips
  // "header" and 5 covers ABCDE.
  testfiles::writeFile(dir / "index.txt", "pack.bin,a.txt,6,5\n");
  io::FileBundle bundle;
  bundle.parseIndex((dir / "index.txt").c_str(), dir.path().c_str());
  // A static pointer to a local object: the inner block closes the stream first, then the pointer
  // is cleared before bundle is destroyed.
  FileInputStream::sm_fileBundle = &bundle;
  const std::string entry = dir / "a.txt";
  {
    FileInputStream in(entry.c_str());
    EXPECT_EQ(5, in.regularFileSize(5));
    EXPECT_THROW_MSG(in.regularFileSize(4), io::IOException, entry + " is larger than 4 bytes");
  }
  FileInputStream::sm_fileBundle = nullptr;
}
