// Milliseconds on the monotonic clock, for deadlines that a change of the wall clock cannot move.
#pragma once

#include <time.h>

inline long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
