// Loops built also for processors with wider vectors, the one to run chosen by what the C library
// learnt of the processor when the program started.
#pragma once

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
#define SURFACES_WIDE_VECTORS 1
#endif
#endif

// For a loop without branches over a stretch of values, which the compiler does some values at a
// time: the same operations in the same order give the same bits, two or four at a time, and the
// program still runs on any processor of its kind. The compiler's own clones would ask the
// processor again, in its runtime's start-up code, question after question: on a virtual machine
// each is a trip to the host, tens of microseconds of every run.
#ifdef SURFACES_WIDE_VECTORS
// Whether the processor and the system run AVX2.
bool haveWideVectors();

// The loop and everything it calls built for AVX2.
template <typename Loop>
__attribute__((target("avx2"), flatten)) auto runWideVectors(const Loop& loop) {
    return loop();
}
#endif

// Runs `loop` (a lambda holding the whole loop) in the widest build the processor runs.
template <typename Loop>
inline auto runWidest(const Loop& loop) {
#ifdef SURFACES_WIDE_VECTORS
    if (haveWideVectors()) return runWideVectors(loop);
#endif
    return loop();
}
