// The LZMA SDK's 7z reader opens archives made by 7zz (LZMA2, PPMd, BCJ+LZMA)
// from memory and extracts them with matching CRCs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <7z.h>
#include <7zAlloc.h>
#include <7zCrc.h>

#ifndef JU_DEPS_FIXTURES
#error "JU_DEPS_FIXTURES must name the folder of the generated 7z fixtures"
#endif

namespace {

// A file that cannot be opened is reported but does not stop the test: the result is then an empty
// vector, so callers assert on its size before they use it.
std::vector<Byte> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::vector<Byte>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A seekable input stream over bytes in memory.
struct MemoryInStream {
  ISeekInStream s;  // first member: the SDK passes &s back as `p`
  const std::vector<Byte>* data;
  // Stays between 0 and data->size(): read advances by no more than what is left and seek refuses
  // targets outside, so the subtraction in read cannot wrap.
  size_t pos;

  explicit MemoryInStream(const std::vector<Byte>& bytes) : data(&bytes), pos(0) {
    s.Read = read;
    s.Seek = seek;
  }
  // Gives fewer bytes than asked near the end, and at the end a size of 0 with SZ_OK, which is how
  // this interface reports the end of the stream.
  static SRes read(void* p, void* buf, size_t* size) {
    auto* self = reinterpret_cast<MemoryInStream*>(p);
    size_t n = std::min(*size, self->data->size() - self->pos);
    if (n > 0)
      std::memcpy(buf, self->data->data() + self->pos, n);
    self->pos += n;
    *size = n;
    return SZ_OK;
  }
  // Writes the resulting absolute position back through pos, whatever the origin was. A target
  // equal to the size is allowed; one past it fails and leaves the position alone.
  static SRes seek(void* p, Int64* pos, ESzSeek origin) {
    auto* self = reinterpret_cast<MemoryInStream*>(p);
    Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? Int64(self->pos) : Int64(self->data->size());
    Int64 target = base + *pos;
    if (target < 0 || target > Int64(self->data->size()))
      return SZ_ERROR_PARAM;
    self->pos = size_t(target);
    *pos = target;
    return SZ_OK;
  }
};

// Opens an archive on construction and leaves the result in status. It keeps pointers into itself
// (look.realStream) and to the caller's bytes, so it must not be copied and the bytes must outlive
// it.
struct Archive {
  explicit Archive(const std::vector<Byte>& bytes) : stream(bytes) {
    LookToRead_CreateVTable(&look, False);
    look.realStream = &stream.s;
    LookToRead_Init(&look);
    // Must come before the open, so that the destructor can free db even when the open failed.
    SzArEx_Init(&db);
    status = SzArEx_Open(&db, &look.s, &allocMain, &allocTemp);
  }
  ~Archive() {
    // The buffer was allocated by SzArEx_Extract through allocMain and has to go back through the
    // same allocator.
    IAlloc_Free(&allocMain, outBuffer);
    SzArEx_Free(&db, &allocMain);
  }
  std::string name(UInt32 index) const {
    // The first call, without a buffer, returns the length in units with the terminating zero; the
    // second fills the buffer. The loop drops the zero, and the narrowing to char suits ASCII
    // names only.
    std::vector<UInt16> utf16(SzArEx_GetFileNameUtf16(&db, index, nullptr));
    SzArEx_GetFileNameUtf16(&db, index, utf16.data());
    std::string ascii;
    for (UInt16 c : utf16)
      if (c != 0)
        ascii += char(c);
    return ascii;
  }
  SRes extract(UInt32 index, std::string& out) {
    size_t offset = 0, processed = 0;
    // The SDK keeps the last unpacked block in outBuffer and reuses it when the next file lies in
    // the same block, so these three fields must persist between calls. offset is where this file
    // starts within the block.
    SRes res = SzArEx_Extract(&db, &look.s, index, &blockIndex, &outBuffer, &outBufferSize, &offset, &processed,
                              &allocMain, &allocTemp);
    if (res == SZ_OK)
      out.assign(reinterpret_cast<const char*>(outBuffer) + offset, processed);
    return res;
  }

  ISzAlloc allocMain{SzAlloc, SzFree};
  ISzAlloc allocTemp{SzAllocTemp, SzFreeTemp};
  MemoryInStream stream;
  CLookToRead look;
  CSzArEx db;
  SRes status;
  UInt32 blockIndex = 0xFFFFFFFF;
  Byte* outBuffer = nullptr;
  size_t outBufferSize = 0;
};

class LzmaTest : public ::testing::TestWithParam<const char*> {
protected:
  // The SDK's CRC functions read this table, so it must be filled before the first archive is
  // opened.
  static void SetUpTestSuite() { CrcGenerateTable(); }
  static std::string fixture(const std::string& name) { return std::string(JU_DEPS_FIXTURES) + "/" + name; }
};

TEST_P(LzmaTest, OpensAndExtractsFromMemory) {
  std::vector<Byte> bytes = readFile(fixture(GetParam()));
  ASSERT_FALSE(bytes.empty());
  Archive archive(bytes);
  ASSERT_EQ(archive.status, SZ_OK);
  ASSERT_EQ(archive.db.db.NumFiles, 2u);
  const char* names[] = {"hello.txt", "numbers.txt"};
  for (UInt32 i = 0; i < 2; ++i) {
    EXPECT_EQ(archive.name(i), names[i]);
    std::vector<Byte> expected = readFile(fixture(names[i]));
    std::string content;
    ASSERT_EQ(archive.extract(i, content), SZ_OK) << names[i];
    EXPECT_EQ(content, std::string(expected.begin(), expected.end())) << names[i];
    EXPECT_EQ(archive.db.db.Files[i].Size, expected.size());
    EXPECT_EQ(archive.db.db.Files[i].Crc, CrcCalc(expected.data(), expected.size()));
  }
}

TEST_P(LzmaTest, DamagedArchiveIsAnError) {
  std::vector<Byte> bytes = readFile(fixture(GetParam()));
  // Keeps the cut of 16 bytes and the index 40 below within the data.
  ASSERT_GT(bytes.size(), 64u);
  // A 7z archive has its main header at the end, so the cut already makes the open fail.
  std::vector<Byte> truncated(bytes.begin(), bytes.end() - 16);
  EXPECT_NE(Archive(truncated).status, SZ_OK);

  // A flipped byte in the packed data: either the open or the extraction fails.
  std::vector<Byte> flipped = bytes;
  // The signature header takes the first 32 bytes, so index 40 is the ninth byte after it. The XOR
  // with a nonzero value is sure to change it.
  flipped[40] ^= 0x55;
  Archive archive(flipped);
  if (archive.status == SZ_OK) {
    std::string content;
    SRes a = archive.extract(0, content);
    SRes b = archive.extract(1, content);
    EXPECT_TRUE(a != SZ_OK || b != SZ_OK);
  }
  std::vector<Byte> notAnArchive(100, 0x42);
  EXPECT_EQ(Archive(notAnArchive).status, SZ_ERROR_NO_ARCHIVE);
}

INSTANTIATE_TEST_SUITE_P(Methods, LzmaTest, ::testing::Values("lzma2.7z", "ppmd.7z", "bcj-lzma.7z"));

}  // namespace
