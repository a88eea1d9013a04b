// View transform. Every expression keeps the operand order written here: a reordered sum or a
// fused multiply-add would move points by an ulp and so change pixels.
#include "geometry/view.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kDegreesToRadians = 0.0174533;
// Beyond this many turns the reduction loop would run too long, so fmod shortens it.
constexpr double kLargestLoopedAngle = 360.0 * 1.0e6;
}  // namespace

double angleToRadians(double degrees) {
    if (!std::isfinite(degrees)) return std::numeric_limits<double>::quiet_NaN();
    if (std::fabs(degrees) > kLargestLoopedAngle) {
        // Wherever the loop can end (below about 2^55) each of its steps is exact, so fmod gives
        // the value the loop would reach, except that a negative multiple of 360 comes out as -0
        // where the loop's last addition gives +0.
        degrees = std::fmod(degrees, 360.0);
        if (degrees == 0.0) degrees = 0.0;
    }
    while (degrees >= 360.0) degrees -= 360.0;
    while (degrees < 0.0) degrees += 360.0;
    return degrees * kDegreesToRadians;
}

ViewTransform makeView(double elevation, double roll, double azimuth, double distance) {
    const double e = angleToRadians(elevation);
    const double r = angleToRadians(roll);
    const double a = angleToRadians(azimuth);
    const double ce = std::cos(e), se = std::sin(e);
    const double cr = std::cos(r), sr = std::sin(r);
    const double ca = std::cos(a), sa = std::sin(a);

    ViewTransform view{};
    double* m = view.matrix;
    // A leading negated product is subtracted from 0, which keeps the sign of a zero result the
    // same as in the original arithmetic.
    m[0] = cr * ca - sa * se * sr;
    m[1] = 0.0 - cr * sa - se * ca * sr;
    m[2] = ce * sr;
    m[3] = sa * ce;
    m[4] = ce * ca;
    m[5] = se;
    m[6] = 0.0 - ca * sr - sa * se * cr;
    m[7] = sa * sr - se * ca * cr;
    m[8] = ce * cr;
    view.distance = distance;
    view.eyeOffset = Point3{distance * ce * sa, distance * ce * ca, distance * se};
    return view;
}
