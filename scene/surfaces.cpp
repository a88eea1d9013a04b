// The surface functions, written operation by operation so that every height is the same double
// on every build.
#include "scene/surfaces.h"

#include <cmath>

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
