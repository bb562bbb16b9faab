// malloc, calloc and realloc counted on their way to the C library's own,
// except under AddressSanitizer, which replaces them itself.
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JU_BENCH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define JU_BENCH_ASAN 1
#endif

#ifndef JU_BENCH_ASAN
namespace benchsupport {
extern std::atomic<long> g_allocations;
}  // namespace benchsupport

extern "C" {

void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size) {
  benchsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) {
  benchsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size) {
  benchsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}

}  // extern "C"
#endif
