// The view transform: degree reduction and factor, the matrix of a view, and the projection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/view.h"

namespace {
// Checks the view code from the bottom up: degrees to radians, then the matrix and eye offset made
// from three angles and a distance, then points projected through that view. Many expectations
// repeat the arithmetic in a fixed order and compare doubles exactly, so an algebraically equal
// rewrite of the tested code can fail here. Tolerances appear where rounding is expected to show.
constexpr double kFactor = 0.0174533;

// The matrix is stored row by row in nine values: row 1, column 2 is element 5.
double row(const ViewTransform& v, int r, int c) {
    return v.matrix[3 * r + c];
}
}  // namespace

TEST(AngleToRadians, ReducesByWholeTurnsThenUsesTheSixDigitFactor) {
    struct Case {
        double degrees;
        double expected;
    };
    const Case cases[] = {
        {0.0, 0.0},
        {1.0, 0.0174533},
        {45.0, 45.0 * kFactor},
        {359.5, 359.5 * kFactor},
        {360.0, 0.0},
        {720.0, 0.0},
        {725.25, 5.25 * kFactor},  // two exact subtractions
        {-30.0, 330.0 * kFactor},
        {-360.0, 0.0},
        {-0.25, (-0.25 + 360.0) * kFactor},
        // Just below the point where the reduction switches to fmod: a million subtractions.
        {360.0 * 1.0e6 - 315.0, 45.0 * kFactor},
        // Beyond it, the same value the subtractions would reach.
        {360.0 * 1.0e6 + 45.0, 45.0 * kFactor},
        {-(360.0 * 1.0e7) - 30.0, 330.0 * kFactor},
        {360.0 * 4.0e12 + 0.5, 0.5 * kFactor},
    };
    for (const auto& c : cases) {
        // Exact equality holds only if the angle is reduced in degrees first and multiplied by the
        // factor afterwards.
        EXPECT_EQ(angleToRadians(c.degrees), c.expected) << c.degrees;
    }
}

// 180 * 0.0174533 is 3.141594, about 1.35e-6 above pi, or 4.3e-7 of it. The check pins the short
// factor; a more precise one would fail.
TEST(AngleToRadians, HalfTurnIsSlightlyMoreThanPi) {
    const double halfTurn = angleToRadians(180.0);
    EXPECT_GT(halfTurn, M_PI);
    EXPECT_NEAR(halfTurn / M_PI - 1.0, 4.3e-7, 0.05e-7);
}

TEST(AngleToRadians, HugeMultiplesOfATurnGivePositiveZero) {
    // The additions of the loop end on -360 + 360 = +0; fmod alone would give -0.
    for (double degrees : {-360.0 * 1.0e7, 360.0 * 1.0e7, -360.0 * 2.0e15}) {
        const double r = angleToRadians(degrees);
        EXPECT_EQ(r, 0.0) << degrees;
        // Needed beside the comparison above, because -0.0 == 0.0 is true and would hide a
        // negative zero.
        EXPECT_FALSE(std::signbit(r)) << degrees;
    }
}

TEST(AngleToRadians, NonFiniteAnglesGiveNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares unequal to everything, itself included, so these cases need isnan instead of
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(angleToRadians(std::nan(""))));
    EXPECT_TRUE(std::isnan(angleToRadians(inf)));
    EXPECT_TRUE(std::isnan(angleToRadians(-inf)));
}

TEST(AngleToRadians, HugeAnglesReturnTheirExactRemainder) {
    // Far beyond the reach of the subtraction loop; the remainder of a double by 360 is exact.
    for (double degrees : {1.0e17, 1.0e300, -1.0e300, std::numeric_limits<double>::max()}) {
        double remainder = std::fmod(degrees, 360.0);
        // fmod keeps the sign of its first argument, so a negative angle such as -1.0e300 leaves a
        // remainder in (-360, 0] and needs one turn added.
        if (remainder < 0.0) remainder = remainder + 360.0;
        EXPECT_EQ(angleToRadians(degrees), remainder * kFactor) << degrees;
    }
}

TEST(MakeView, ZeroAnglesGiveTheIdentityAndAnEyeAlongY) {
    const ViewTransform v = makeView(0.0, 0.0, 0.0, 100.0);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(row(v, r, c), r == c ? 1.0 : 0.0) << r << c;
    }
    EXPECT_EQ(v.distance, 100.0);
    EXPECT_EQ(v.eyeOffset.x, 0.0);
    EXPECT_EQ(v.eyeOffset.y, 100.0);
    EXPECT_EQ(v.eyeOffset.z, 0.0);

    const Point3 points[] = {{0.5, 0.25, 3.0}, {-1.75, 1.9, -0.3}, {2.0, -2.0, 16.0}};
    for (const auto& p : points) {
        // The eye stands 100 along y, so the depth is p.y + 100. The first point has depth 100.25
        // and lands at x = 100 * (0.5 / 100.25), about 0.499, and y = 100 * (3 / 100.25), about
        // 2.993. The returned z is the untouched height, not a depth.
        const Point3 q = projectPoint(v, p);
        EXPECT_EQ(q.x, 100.0 * (p.x / (p.y + 100.0)));
        EXPECT_EQ(q.y, 100.0 * (p.z / (p.y + 100.0)));
        EXPECT_EQ(q.z, p.z);
    }
}

TEST(MakeView, RollOfHalfATurnIsNotExact) {
    const ViewTransform v = makeView(0.0, 180.0, 0.0, 100.0);
    // With elevation and azimuth 0 the roll's sine stands alone in row 0, column 2.
    const double sr = row(v, 0, 2);
    EXPECT_NE(sr, 0.0);
    // The half turn overshoots pi by about 1.35e-6, and the sine of such an angle is minus the
    // overshoot.
    EXPECT_NEAR(sr, -1.35e-6, 0.01e-6);
    EXPECT_EQ(row(v, 0, 2), -row(v, 2, 0));
    EXPECT_NE(row(v, 0, 0), -1.0);
    // The cosine misses -1 by only about half the square of the overshoot, near 1e-12, hence the
    // much tighter tolerance.
    EXPECT_NEAR(row(v, 0, 0), -1.0, 1e-11);
}

TEST(MakeView, RowsAreOrthonormalAndTheEyeLiesAlongTheLineOfSight) {
    const double views[][4] = {
        {45.0, 210.0, 15.0, 100.0}, {30.0, 180.0, 60.0, 100.0}, {80.0, 190.0, 230.0, 1314.15}};
    for (const auto& a : views) {
        const ViewTransform v = makeView(a[0], a[1], a[2], a[3]);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double dot = 0.0;
                for (int k = 0; k < 3; ++k) dot += row(v, i, k) * row(v, j, k);
                // A row times itself gives 1 and times another row gives 0, so the matrix turns
                // points without stretching or skewing them.
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-15) << i << j;
            }
        }
        // The factor is applied directly because these angles already lie in [0, 360) and need no
        // reduction.
        const double e = a[0] * kFactor, az = a[2] * kFactor;
        EXPECT_EQ(row(v, 1, 0), std::sin(az) * std::cos(e));
        EXPECT_EQ(row(v, 1, 1), std::cos(e) * std::cos(az));
        EXPECT_EQ(row(v, 1, 2), std::sin(e));
        // The eye offset is the distance times row 1, the line of sight. The factors stand in this
        // order because the comparison is exact.
        EXPECT_EQ(v.eyeOffset.x, a[3] * std::cos(e) * std::sin(az));
        EXPECT_EQ(v.eyeOffset.y, a[3] * std::cos(e) * std::cos(az));
        EXPECT_EQ(v.eyeOffset.z, a[3] * std::sin(e));
        // The line of sight passes through the origin, so the origin lands at the picture's centre
        // whatever the angles.
        const Point3 origin = projectPoint(v, Point3{0.0, 0.0, 0.0});
        EXPECT_NEAR(origin.x, 0.0, 1e-12);
        EXPECT_NEAR(origin.y, 0.0, 1e-12);
    }
}

TEST(ProjectPoint, HigherPointsHaveLargerPictureYWithoutRoll) {
    const ViewTransform v = makeView(30.0, 0.0, 60.0, 100.0);
    EXPECT_GT(projectPoint(v, Point3{0.5, -0.5, 1.0}).y, projectPoint(v, Point3{0.5, -0.5, 0.0}).y);
}

TEST(ProjectPoint, PointsBehindTheEyeAreTurnedOver) {
    const ViewTransform v = makeView(0.0, 0.0, 0.0, 100.0);
    const Point3 front = projectPoint(v, Point3{10.0, 0.0, 5.0});
    // The depth is -200 + 100 = -100, so x becomes 100 * (10 / -100) = -10 and y becomes -5.
    // Nothing is clipped; only the signs flip.
    const Point3 behind = projectPoint(v, Point3{10.0, -200.0, 5.0});
    EXPECT_DOUBLE_EQ(front.x, 10.0);
    EXPECT_DOUBLE_EQ(front.y, 5.0);
    EXPECT_DOUBLE_EQ(behind.x, -10.0);
    EXPECT_DOUBLE_EQ(behind.y, -5.0);
    EXPECT_EQ(behind.z, 5.0);
}
