// The surface functions, written operation by operation so that every height is the same double
// on every build.
#include "scene/surfaces.h"

#include <cmath>
#include <cstdint>

#include "plot/wide_vectors.h"

double sinCos(double x, double y) {
    const double s = std::sin(x);
    const double c = std::cos(y);
    return s * c;
}

double normalCdf(double x) {
    const double t = 1.0 / (1.0 + 0.33267 * std::fabs(x));
    const double d = std::exp((-0.5 * x) * x) * 0.3989422584065909;
    const double q = ((0.937298 * t - 0.1201676) * t + 0.4361836) * t;
    const double e = 1.0 - d * q;  // approximates the distribution at |x|
    return x > 0.0 ? e : 1.0 - e;
}

double normalProduct(double x, double y) {
    const double n = normalCdf(x);
    const double c = std::cos(y);
    return n * c;
}

double mandelbrotCount(double x, double y) {
    // Plain doubles instead of a complex type: the same operations, without the library's
    // special-value handling in the product, which makes the loop several times slower.
    const double cRe = y;
    const double cIm = x;
    double re = cRe;
    double im = cIm;
    double n = 0.0;
    while (n < 16.0) {
        // The modulus itself, not its square against 4: a sum just above 4 can still have a
        // square root that rounds to exactly 2, which does not count as escape.
        if (std::sqrt(re * re + im * im) > 2.0) break;
        const double squareRe = re * re - im * im;
        const double squareIm = im * re + re * im;
        re = squareRe + cRe;
        im = squareIm + cIm;
        n = n + 1.0;
    }
    return n;
}

namespace {
// The largest sum of squares whose square root rounds to 2 or less: above it the root is above 2,
// so comparing the sum with it escapes exactly where comparing the root with 2 does, NaN included.
constexpr double kEscapeSquare = 0x1.0000000000001p+2;
constexpr size_t kLanes = 4;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using Mask = int64_t __attribute__((vector_size(kLanes * sizeof(double))));

// The counts of kGroups * 4 points from xs on, each lane doing the operations of mandelbrotCount
// in its order; a lane that escaped stops counting, and the rest of its arithmetic is never
// read. Groups side by side keep the processor busy while the steps of one wait on each other.
template <size_t kGroups>
inline void countGroups(const double* xs, double y, double* counts) {
    const Lanes cRe = {y, y, y, y};
    const Lanes one = {1.0, 1.0, 1.0, 1.0};
    Lanes cIm[kGroups], re[kGroups], im[kGroups], n[kGroups];
    Mask counting[kGroups];
    for (size_t g = 0; g < kGroups; ++g) {
        const double* x = xs + g * kLanes;
        cIm[g] = Lanes{x[0], x[1], x[2], x[3]};
        re[g] = cRe;
        im[g] = cIm[g];
        n[g] = Lanes{0.0, 0.0, 0.0, 0.0};
        counting[g] = Mask{-1, -1, -1, -1};
    }
    for (int k = 0; k < 16; ++k) {
        Mask any = {0, 0, 0, 0};
        for (size_t g = 0; g < kGroups; ++g) {
            const Lanes square = re[g] * re[g] + im[g] * im[g];
            counting[g] &= ~(square > kEscapeSquare);
            any |= counting[g];
        }
        if ((any[0] | any[1] | any[2] | any[3]) == 0) break;
        for (size_t g = 0; g < kGroups; ++g) {
            const Lanes squareRe = re[g] * re[g] - im[g] * im[g];
            const Lanes squareIm = im[g] * re[g] + re[g] * im[g];
            re[g] = squareRe + cRe;
            im[g] = squareIm + cIm[g];
            n[g] = n[g] + reinterpret_cast<Lanes>(reinterpret_cast<Mask>(one) & counting[g]);
        }
    }
    for (size_t g = 0; g < kGroups; ++g) {
        for (size_t k = 0; k < kLanes; ++k) counts[g * kLanes + k] = n[g][k];
    }
}

inline void countsLoop(const double* xs, size_t count, double y, double* counts) {
    size_t i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes) countGroups<2>(xs + i, y, counts + i);
    for (; i + kLanes <= count; i += kLanes) countGroups<1>(xs + i, y, counts + i);
    for (; i < count; ++i) counts[i] = mandelbrotCount(xs[i], y);
}
}  // namespace

void mandelbrotCounts(const double* xs, size_t count, double y, double* counts) {
    runWidest([&] { countsLoop(xs, count, y, counts); });
}
