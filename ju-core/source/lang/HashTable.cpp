#include "lang/HashTable.h"

namespace lang {

namespace {
const int PRIMES[] = {37, 67, 131, 257, 521, 1031, 2053, 4099, 8209, 16411, 32771, 65543, 129403};
const int PRIME_COUNT = sizeof(PRIMES) / sizeof(PRIMES[0]);
} // namespace

int Hashtable_getLargerInt(int n) {
  for (int i = 0; i < PRIME_COUNT; ++i)
    if (PRIMES[i] > n)
      return PRIMES[i];
  // Computed without signed overflow; bucket counts this large are not reached in practice.
  const long long next = (static_cast<long long>(n) + PRIMES[PRIME_COUNT - 1]) | 1;
  return next > 0x7fffffff ? 0x7fffffff : static_cast<int>(next);
}

} // namespace lang
