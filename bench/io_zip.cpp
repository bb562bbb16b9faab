// Extracting every entry of a ZIP archive with many small entries, as a
// bundle of game files is read: the cost per entry must not grow with the
// number of entries (each entry is found from its recorded directory position).
#include "io/ByteArrayInputStream.h"
#include "io/ZipEntryInputStream.h"
#include "io/ZipFileInputStream.h"
#include "lang/Ptr.h"

#include <benchmark/benchmark.h>
#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// An archive of count deflated entries of about 200 bytes each, made by minizip's writer.
std::string makeZip(int count) {
  char dir[] = "/tmp/ju-bench-zip-XXXXXX";
  if (!mkdtemp(dir))
    std::abort();
  const std::string path = std::string(dir) + "/bench.zip";
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf)
    std::abort();
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "sprites/sprite%05d.txt", i);
    std::string data;
    for (int k = 0; k < 20; ++k)
      data += "frame " + std::to_string(i * 31 + k) + ";";
    zip_fileinfo info = {};
    if (zipOpenNewFileInZip64(zf, name, &info, 0, 0, 0, 0, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION, count > 0xFFFF) != ZIP_OK ||
        zipWriteInFileInZip(zf, data.data(), unsigned(data.size())) != ZIP_OK || zipCloseFileInZip(zf) != ZIP_OK)
      std::abort();
  }
  zipClose(zf, 0);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path.c_str());
  rmdir(dir);
  return bytes;
}

void BM_Zip_extractEveryEntry(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string bytes = makeZip(count);
  io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
  io::ZipFileInputStream zip(in, io::ZipFileInputStream::FORMAT_ZIP);
  long long total = 0;
  for (auto _ : state) {
    for (int i = 0; i < zip.getEntryCount(); ++i) {
      lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(i);
      total += entry->available();
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Zip_extractEveryEntry)->Arg(500)->Arg(2000)->Arg(8000)->Arg(70000)->Unit(benchmark::kMillisecond);

// Opening the archive: the directory is read once and each entry's position noted.
void BM_Zip_open(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string bytes = makeZip(count);
  for (auto _ : state) {
    io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    io::ZipFileInputStream zip(in, io::ZipFileInputStream::FORMAT_ZIP);
    benchmark::DoNotOptimize(zip.getEntryCount());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Zip_open)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
