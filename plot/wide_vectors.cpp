// The processor's features as the C library found them at start-up, without asking it again.
#include "plot/wide_vectors.h"

#ifdef SURFACES_WIDE_VECTORS
// The header is C's: its boolean type is one that only GCC's C++ also knows.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif

bool haveWideVectors() {
    return CPU_FEATURE_ACTIVE(AVX2);
}
#endif
