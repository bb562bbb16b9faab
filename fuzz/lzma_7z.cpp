// The LZMA SDK's 7z reader on arbitrary bytes: open the archive database and
// extract every file. Allocations are capped so that sizes claimed by a hostile
// header fail cleanly instead of exhausting memory.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <7z.h>
#include <7zCrc.h>

namespace {

constexpr size_t kMaxAlloc = size_t(64) << 20;

void* cappedAlloc(void*, size_t size) { return size == 0 || size > kMaxAlloc ? nullptr : std::malloc(size); }
void cappedFree(void*, void* address) { std::free(address); }

struct MemoryInStream {
  ISeekInStream s;  // first member: the SDK passes &s back as `p`
  const uint8_t* data;
  size_t size;
  size_t pos;
};

SRes memRead(void* p, void* buf, size_t* size) {
  auto* m = reinterpret_cast<MemoryInStream*>(p);
  size_t n = std::min(*size, m->size - m->pos);
  if (n > 0)
    std::memcpy(buf, m->data + m->pos, n);
  m->pos += n;
  *size = n;
  return SZ_OK;
}

SRes memSeek(void* p, Int64* pos, ESzSeek origin) {
  auto* m = reinterpret_cast<MemoryInStream*>(p);
  Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? Int64(m->pos) : Int64(m->size);
  if (*pos < -base || *pos > Int64(m->size) - base)
    return SZ_ERROR_PARAM;
  m->pos = size_t(base + *pos);
  *pos = Int64(m->pos);
  return SZ_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool crcReady = (CrcGenerateTable(), true);
  (void)crcReady;
  ISzAlloc alloc{cappedAlloc, cappedFree};
  MemoryInStream stream{{memRead, memSeek}, data, size, 0};
  CLookToRead look;
  LookToRead_CreateVTable(&look, False);
  look.realStream = &stream.s;
  LookToRead_Init(&look);
  CSzArEx db;
  SzArEx_Init(&db);
  if (SzArEx_Open(&db, &look.s, &alloc, &alloc) == SZ_OK) {
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* outBuffer = nullptr;
    size_t outBufferSize = 0;
    for (UInt32 i = 0; i < db.db.NumFiles && i < 64; ++i) {
      size_t offset = 0, processed = 0;
      SzArEx_GetFileNameUtf16(&db, i, nullptr);
      if (SzArEx_Extract(&db, &look.s, i, &blockIndex, &outBuffer, &outBufferSize, &offset, &processed, &alloc,
                         &alloc) != SZ_OK)
        break;
    }
    IAlloc_Free(&alloc, outBuffer);
  }
  SzArEx_Free(&db, &alloc);
  return 0;
}
