// Big-endian reads from memory, and a 16 MB file read in 4 KB blocks through
// io::FileInputStream against plain fread of the same file in the same run.
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/DataInputStream.h"
#include "io/DataOutputStream.h"
#include "io/FileInputStream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Measures two separate things: decoding values from a memory block, and reading a large file in
// small blocks. For the first, encoded() writes a block of one kind and readAll() decodes it
// repeatedly through the reader passed in. For the second, bigFile() creates a shared temporary
// file on first use, and two functions read it to the end, one through the stream class and one
// through fread. The last benchmark times both in each iteration and reports the quotient.
const int VALUES = 4096;

// A block of VALUES big-endian values of one kind.
io::ByteArrayOutputStream* encoded(int kind) {
  // The caller owns the returned stream and must delete it, as readAll() does.
  io::ByteArrayOutputStream* out = new io::ByteArrayOutputStream(0);
  io::DataOutputStream d(out);
  for (int i = 0; i < VALUES; ++i) {
    // The unsigned product wraps modulo 2^32, so the integers vary in all four bytes: i = 2 gives
    // 1013904226. For strings, every third one, starting with i = 0, is the long name.
    if (kind == 0)
      d.writeInt(i * 2654435761u);
    else if (kind == 1)
      d.writeFloat(i * 0.25f);
    else
      d.writeUTF(i % 3 ? "sprite_name" : "a considerably longer resource name.png");
  }
  return out;
}

// The reader is a template parameter, so the compiler can inline the lambda and the loop need not
// pay for an indirect call.
template <class Read>
void readAll(benchmark::State& state, int kind, Read read) {
  io::ByteArrayOutputStream* bytes = encoded(kind);
  // The bytes object has to stay until the loop is over; its size is also needed for the byte
  // counter.
  io::ByteArrayInputStream in(bytes->array().m_a, bytes->size());
  for (auto _ : state) {
    // Rewinding makes each iteration decode the same VALUES items; without it the second iteration
    // would start at the end of the data.
    in.seek(0, io::InputStream::SEEKMODE_SET);
    io::DataInputStream d(&in);
    for (int i = 0; i < VALUES; ++i)
      read(d);
  }
  state.SetItemsProcessed(state.iterations() * VALUES);
  state.SetBytesProcessed(state.iterations() * bytes->size());
  delete bytes;
}

void BM_DataInput_readInt(benchmark::State& state) {
  readAll(state, 0, [](io::DataInputStream& d) { benchmark::DoNotOptimize(d.readInt()); });
}
void BM_DataInput_readFloat(benchmark::State& state) {
  readAll(state, 1, [](io::DataInputStream& d) { benchmark::DoNotOptimize(d.readFloat()); });
}
void BM_DataInput_readUTF(benchmark::State& state) {
  readAll(state, 2, [](io::DataInputStream& d) {
    lang::String s = d.readUTF();
    benchmark::DoNotOptimize(s.c_str());
  });
}

BENCHMARK(BM_DataInput_readInt);
BENCHMARK(BM_DataInput_readFloat);
BENCHMARK(BM_DataInput_readUTF);

// 16,777,216 bytes, a whole multiple of both the 1 MB chunk written below and BLOCK, so a full
// pass is 4096 complete blocks.
const int FILE_SIZE = 16 << 20;
const int BLOCK = 4096;

// The 16 MB test file, made once and removed at exit.
const std::string& bigFile() {
  static std::string path;
  if (path.empty()) {
    // mkstemp overwrites the X characters with the chosen name, so this must be a writable array.
    char tmpl[] = "/tmp/ju-bench-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0)
      std::abort();
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<char>(i * 31);
    // A short write aborts as well, since the byte counters assume the full FILE_SIZE.
    for (int i = 0; i < FILE_SIZE / (1 << 20); ++i)
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
        std::abort();
    close(fd);
    path = tmpl;
    // The lambda needs no capture because path is static. The handler is registered after path was
    // constructed, so at exit it runs before the string is destroyed.
    std::atexit([] { unlink(path.c_str()); });
  }
  return path;
}

long long readWithStream(const std::string& path) {
  static char buf[BLOCK];
  // Opening and closing happen inside the function, so they are part of the measured time, as they
  // are in the fread version.
  io::FileInputStream in(path.c_str());
  long long total = 0;
  int n;
  // The count is signed, so both zero and a negative result end the loop.
  while ((n = in.read(buf, BLOCK)) > 0)
    total += n;
  return total;
}

long long readWithFread(const std::string& path) {
  static char buf[BLOCK];
  FILE* f = std::fopen(path.c_str(), "rb");
  long long total = 0;
  size_t n;
  while ((n = std::fread(buf, 1, BLOCK, f)) > 0)
    total += static_cast<long long>(n);
  std::fclose(f);
  return total;
}

void BM_File16MB_FileInputStream(benchmark::State& state) {
  const std::string& path = bigFile();
  for (auto _ : state)
    benchmark::DoNotOptimize(readWithStream(path));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FILE_SIZE));
}

void BM_File16MB_fread(benchmark::State& state) {
  // Called before the loop, so creating the file is not timed.
  const std::string& path = bigFile();
  for (auto _ : state)
    benchmark::DoNotOptimize(readWithFread(path));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FILE_SIZE));
}

// Both readers alternately in every iteration; the counter is their time ratio.
void BM_File16MB_StreamOverFreadRatio(benchmark::State& state) {
  const std::string& path = bigFile();
  double streamSeconds = 0, freadSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(readWithFread(path));
    // This one time stamp ends the fread interval and starts the stream interval.
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(readWithStream(path));
    auto t2 = std::chrono::steady_clock::now();
    freadSeconds += std::chrono::duration<double>(t1 - t0).count();
    streamSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  // Total times are divided, not per-iteration ratios averaged: 6 ms against 4 ms gives 1.5. Zero
  // is reported if no fread time was measured.
  state.counters["stream_over_fread"] = freadSeconds > 0 ? streamSeconds / freadSeconds : 0;
}

BENCHMARK(BM_File16MB_FileInputStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File16MB_fread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File16MB_StreamOverFreadRatio)->Unit(benchmark::kMillisecond);

} // namespace
