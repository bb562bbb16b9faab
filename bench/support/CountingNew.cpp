// Replacements of the global operator new and delete that count allocations.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace benchsupport {

std::atomic<long> g_allocations(0);

long allocations() { return g_allocations.load(std::memory_order_relaxed); }

}  // namespace benchsupport

namespace {

// Kept out of line: gcc pairs an inlined malloc with the free of the matching
// operator delete and warns about a mismatch that is none.
__attribute__((noinline)) void* countedAlloc(std::size_t size) {
  benchsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
__attribute__((noinline)) void countedFree(void* p) { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = countedAlloc(size))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { countedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { countedFree(p); }
