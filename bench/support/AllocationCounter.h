#pragma once
// Heap allocations counted for the benchmarks that show a steady loop allocates
// nothing. A benchmark declared with ju_bench(... COUNT_NEW) links replacements
// of operator new and delete that count every allocation; COUNT_MALLOC also
// counts malloc, calloc and realloc (strings, Lua and scratch blocks go there),
// except in builds with AddressSanitizer, which owns those functions.

namespace benchsupport {

// Allocations counted since the program started.
long allocations();

}  // namespace benchsupport
