// Hash table of string keys: 10k insertions, then 1M look-ups.
#include "lang/Hashtable.h"
#include "lang/String.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

// Times filling a string-keyed table and querying a full one by value and by presence. The keys
// are formatted here, before any timed loop, so only the table's own work with ready-made strings
// is measured. The insertion benchmark starts from an empty table in each iteration, while the two
// query benchmarks fill one table up front and only read it in the loop.
std::vector<lang::String> makeKeys(int n) {
  std::vector<lang::String> keys;
  keys.reserve(static_cast<size_t>(n));
  char buf[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof(buf), "sprite_%d_key", i);
    keys.emplace_back(buf);
  }
  return keys;
}

const int KEY_COUNT = 10000;

void BM_HashtableInsert10k(benchmark::State& state) {
  const std::vector<lang::String> keys = makeKeys(KEY_COUNT);
  for (auto _ : state) {
    // Being local to the iteration, the table's construction, growth and destruction are all
    // included in the time.
    lang::Hashtable<lang::String, int> table;
    for (int i = 0; i < KEY_COUNT; ++i)
      table[keys[static_cast<size_t>(i)]] = i;
    benchmark::DoNotOptimize(table.size());
  }
  state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_HashtableInsert10k);

void BM_HashtableLookup1M(benchmark::State& state) {
  const std::vector<lang::String> keys = makeKeys(KEY_COUNT);
  lang::Hashtable<lang::String, int> table;
  for (int i = 0; i < KEY_COUNT; ++i)
    table[keys[static_cast<size_t>(i)]] = i;
  const int lookups = 1000000;
  for (auto _ : state) {
    // Needs 64 bits: the values 0 to 9999 add up to 49,995,000, and 100 passes over them reach
    // 4,999,500,000.
    long long sum = 0;
    // The modulo walks the keys in insertion order 100 times, so every look-up finds its key;
    // misses are not measured.
    for (int i = 0; i < lookups; ++i)
      sum += table.get(keys[static_cast<size_t>(i % KEY_COUNT)]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * lookups);
}
BENCHMARK(BM_HashtableLookup1M)->Unit(benchmark::kMillisecond);

void BM_HashtableContainsKey1M(benchmark::State& state) {
  const std::vector<lang::String> keys = makeKeys(KEY_COUNT);
  lang::Hashtable<lang::String, int> table;
  for (int i = 0; i < KEY_COUNT; ++i)
    table[keys[static_cast<size_t>(i)]] = i;
  const int lookups = 1000000;
  for (auto _ : state) {
    int found = 0;
    // As above, only keys that are present are asked for, so found ends at 1,000,000.
    for (int i = 0; i < lookups; ++i)
      found += table.containsKey(keys[static_cast<size_t>(i % KEY_COUNT)]) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * lookups);
}
BENCHMARK(BM_HashtableContainsKey1M)->Unit(benchmark::kMillisecond);

} // namespace
