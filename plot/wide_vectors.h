// Loops made also for processors with wider vectors, the one to run chosen when the program starts.
#pragma once

// For a loop without branches over a stretch of values, which the compiler does some values at a
// time: the same operations in the same order give the same bits, two or four at a time, and the
// program still runs on any processor of its kind.
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif
