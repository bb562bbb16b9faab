// String append and UTF-8 to UTF-16 conversion throughput.
#include "lang/String.h"
#include "lang/UTFConverter.h"
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Times growing a string by single bytes and by words, then converting mixed text between UTF-8
// and UTF-16 in both directions. The append benchmarks start from an empty string in each
// iteration, so growing the storage is part of the cost. The conversion benchmarks prepare their
// text and output buffers before the loop and reuse them.
void BM_StringAppendByte(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    lang::String s;
    for (int i = 0; i < n; ++i)
      s.append(1, static_cast<char>('a' + i % 26));
    benchmark::DoNotOptimize(s.c_str());
  }
  state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringAppendByte)->Arg(16)->Arg(1024)->Arg(1 << 20);

void BM_StringAppendWords(benchmark::State& state) {
  const lang::String word("texture_name_");
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    lang::String s;
    for (int i = 0; i < n; ++i)
      s += word;
    benchmark::DoNotOptimize(s.c_str());
  }
  // The word has 13 bytes, so an argument of 100 counts as 1300 bytes per iteration.
  state.SetBytesProcessed(state.iterations() * n * word.length());
}
BENCHMARK(BM_StringAppendWords)->Arg(100)->Arg(10000);

lang::String mixedText(int bytes) {
  // ASCII with two-, three- and four-byte sequences mixed in.
  const std::string unit = "Level 3: na\xc3\xafve caf\xc3\xa9 \xe2\x82\xac 12 \xf0\x9f\x98\x80 done. ";
  // Whole units of 40 bytes are added until the size is reached, so no multi-byte sequence is cut:
  // asking for 64 bytes gives 80.
  std::string text;
  while (static_cast<int>(text.size()) < bytes)
    text += unit;
  return lang::String(text.c_str(), static_cast<int>(text.size()));
}

void BM_Utf8ToUtf16GetUTF16(benchmark::State& state) {
  const lang::String text = mixedText(static_cast<int>(state.range(0)));
  // One unit per UTF-8 byte is always enough, as even a four-byte sequence becomes only two units;
  // one more is added on top.
  std::vector<short> out(static_cast<size_t>(text.length()) + 1);
  for (auto _ : state) {
    const int units = text.getUTF16(out.data(), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(units);
  }
  state.SetBytesProcessed(state.iterations() * text.length());
}
BENCHMARK(BM_Utf8ToUtf16GetUTF16)->Arg(64)->Arg(64 * 1024);

void BM_Utf8ToUtf16GetBytes(benchmark::State& state) {
  const lang::String text = mixedText(static_cast<int>(state.range(0)));
  const lang::UTFConverter utf16(lang::UTFConverter::ENCODING_UTF16_LE);
  // The size here is in bytes, hence twice the unit bound, with 8 to spare.
  std::vector<char> out(static_cast<size_t>(text.length()) * 2 + 8);
  for (auto _ : state) {
    const int bytes = text.getBytes(out.data(), static_cast<int>(out.size()), utf16);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * text.length());
}
BENCHMARK(BM_Utf8ToUtf16GetBytes)->Arg(64 * 1024);

void BM_Utf16ToUtf8Decode(benchmark::State& state) {
  const lang::String text = mixedText(static_cast<int>(state.range(0)));
  std::vector<short> units(static_cast<size_t>(text.length()) + 1);
  const int n = text.getUTF16(units.data(), static_cast<int>(units.size()));
  const lang::UTFConverter utf16(lang::UTFConverter::ENCODING_UTF16);
  for (auto _ : state) {
    // The constructor takes a length in bytes, so the n units are doubled. One 40-byte piece of
    // text becomes 34 units, or 68 bytes.
    lang::String back(units.data(), n * 2, utf16);
    benchmark::DoNotOptimize(back.c_str());
  }
  // Counts the UTF-16 input, whereas the two benchmarks above count UTF-8 bytes.
  state.SetBytesProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_Utf16ToUtf8Decode)->Arg(64 * 1024);

} // namespace
