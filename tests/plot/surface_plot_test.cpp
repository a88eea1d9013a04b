// The bounding box: widening, the fit with its zero-extent refusal, the screen mapping and the
// 16-bit truncation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/surface_plot.h"

namespace {
// Tests the path a point takes through the box: includePoint widens the bounds, fitToScreen
// derives the extents and stores the screen limits, and toScreen scales a point by both and
// truncates it to 16 bits. The fit must therefore come before any mapping, and its result of 1
// says that all three extents are usable. boxOf feeds its points in the order given, which matters
// where a later equal or NaN value replaces an earlier bound.
BoundingBox boxOf(std::initializer_list<Point3> points) {
    BoundingBox box;
    for (const auto& p : points) includePoint(box, p);
    return box;
}
}  // namespace

TEST(BoundingBox, StartsFresh) {
    const BoundingBox box;
    // Nonzero means that no point has been included yet; the first includePoint clears it.
    EXPECT_NE(box.firstPoint, 0);
    EXPECT_EQ(box.xExtent, 0.0);
    EXPECT_EQ(box.yExtent, 0.0);
    EXPECT_EQ(box.zExtent, 0.0);
    EXPECT_EQ(box.screenMaxX, 0);
    EXPECT_EQ(box.screenMaxY, 0);
    EXPECT_EQ(box.screenMaxColor, 0);
}

TEST(IncludePoint, BoundsEveryAxisSeparately) {
    // The bounds come from different points: x and y reach their far ends in the second, while the
    // third changes only zMax. With every height positive, zMin = 0.25 also shows that the first
    // point sets the bounds instead of being compared with zeros.
    const BoundingBox box = boxOf({{1.0, -2.0, 0.5}, {-3.0, 4.0, 0.25}, {0.0, 0.0, 7.0}});
    EXPECT_EQ(box.firstPoint, 0);
    EXPECT_EQ(box.xMax, 1.0);
    EXPECT_EQ(box.xMin, -3.0);
    EXPECT_EQ(box.yMax, 4.0);
    EXPECT_EQ(box.yMin, -2.0);
    EXPECT_EQ(box.zMax, 7.0);
    EXPECT_EQ(box.zMin, 0.25);
}

TEST(IncludePoint, AnEqualValueReplacesBothBounds) {
    // Only a strictly greater maximum survives, and a minimum is replaced on equality: with
    // +0 and -0, which compare equal, the later zero is kept.
    const BoundingBox box = boxOf({{0.0, 0.0, 0.0}, {-0.0, -0.0, -0.0}});
    // The sign bit has to be read directly, because EXPECT_EQ would accept either zero.
    EXPECT_TRUE(std::signbit(box.xMax));
    EXPECT_TRUE(std::signbit(box.xMin));
    EXPECT_TRUE(std::signbit(box.zMax));
    EXPECT_TRUE(std::signbit(box.zMin));
}

TEST(IncludePoint, ANaNCoordinateTakesTheMaximum) {
    // The old maximum stays only if it is greater, and 1.0 > NaN is false, so NaN moves in; the
    // minimum stays because its comparison with NaN is false too. The second point gives y and z
    // an extent of 1 each, so the refusal below is due to x alone.
    BoundingBox box = boxOf({{1.0, 1.0, 1.0}, {std::nan(""), 2.0, 0.0}});
    EXPECT_TRUE(std::isnan(box.xMax));
    EXPECT_EQ(box.xMin, 1.0);
    EXPECT_EQ(fitToScreen(box, 639, 479, 15), 0);  // a NaN extent counts as zero
}

TEST(FitToScreen, RefusesAZeroExtentButStoresTheScreenAnyway) {
    struct Case {
        const char* what;
        BoundingBox box;
    };
    const Case cases[] = {
        {"no point", BoundingBox{}},
        {"one point", boxOf({{1.0, 2.0, 3.0}})},
        {"flat in x", boxOf({{1.0, 2.0, 3.0}, {1.0, 5.0, 4.0}})},
        {"flat in y", boxOf({{1.0, 2.0, 3.0}, {0.0, 2.0, 4.0}})},
        {"constant height", boxOf({{1.0, 2.0, 3.0}, {0.0, 5.0, 3.0}})},
    };
    // Each case is copied because fitToScreen writes to the box and the table is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fitToScreen(c.box, 639, 479, 15), 0);
        EXPECT_EQ(c.box.screenMaxX, 639);
        EXPECT_EQ(c.box.screenMaxY, 479);
        EXPECT_EQ(c.box.screenMaxColor, 15);
    }
    BoundingBox drawable = boxOf({{1.0, 2.0, 3.0}, {0.0, 5.0, 4.5}});
    EXPECT_EQ(fitToScreen(drawable, 639, 479, 15), 1);
    EXPECT_EQ(drawable.xExtent, 1.0);
    EXPECT_EQ(drawable.yExtent, 3.0);
    EXPECT_EQ(drawable.zExtent, 1.5);
}

TEST(FitToScreen, AnEmptyBoxGetsZeroExtents) {
    BoundingBox box;
    box.xMax = 5.0;  // stale values that were never included must not count
    box.xMin = -5.0;
    // firstPoint is still set, so the bounds are ignored; subtracting them would give an extent of
    // 10.
    EXPECT_EQ(fitToScreen(box, 639, 479, 15), 0);
    EXPECT_EQ(box.xExtent, 0.0);
}

TEST(ToScreen, CornersOfTheBoxMapExactly) {
    // These bounds have no exact binary form, and truncation would turn 638.999 into 638, so the
    // top corner must scale by exactly 1. The third point lies inside the box and moves no bound.
    BoundingBox box = boxOf({{-3.7, 1.1, -0.4}, {12.345, 98.7, 0.93}, {0.1, 50.0, 0.0}});
    ASSERT_EQ(fitToScreen(box, 639, 479, 15), 1);
    int16_t x, y, c;
    toScreen(box, Point3{-3.7, 1.1, -0.4}, x, y, c);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(c, 0);
    toScreen(box, Point3{12.345, 98.7, 0.93}, x, y, c);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    EXPECT_EQ(c, 15);
}

TEST(ToScreen, OnlyTheTopHeightGetsTheTopColour) {
    BoundingBox box = boxOf({{0.0, 0.0, 2.0}, {1.0, 1.0, 5.0}});
    ASSERT_EQ(fitToScreen(box, 639, 479, 15), 1);
    struct Case {
        double z;
        int16_t color;
    };
    // The colour is 15 * (z - 2) / 3, truncated toward zero. A height of 1.5 gives -2.5 and so -2,
    // 9 gives 35, and the double just below 5 falls short of 15 and gives 14.
    const Case cases[] = {
        {5.0, 15},
        {std::nextafter(5.0, 0.0), 14},
        {2.0 + 3.0 / 15.0 * 0.999, 0},  // the lowest fifteenth
        {2.0 + 3.0 / 15.0 * 1.001, 1},
        {1.5, -2},  // below the box: a negative colour, not clamped
        {9.0, 35},
    };
    for (const auto& c : cases) {
        int16_t x, y, color;
        toScreen(box, Point3{0.5, 0.5, c.z}, x, y, color);
        EXPECT_EQ(color, c.color) << c.z;
    }
}

TEST(ToScreen, PointsOutsideTheBoxAreNotClamped) {
    BoundingBox box = boxOf({{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}});
    ASSERT_EQ(fitToScreen(box, 639, 479, 15), 1);
    int16_t x, y, c;
    toScreen(box, Point3{-0.5, 1.5, 0.5}, x, y, c);
    EXPECT_EQ(x, -319);  // 639 * -0.5 = -319.5, truncated toward zero
    EXPECT_EQ(y, 718);   // 479 * 1.5 = 718.5
    EXPECT_EQ(c, 7);     // 15 * 0.5 = 7.5
    // Far outside, the pixel wraps like a 16-bit register: 639 * 1000 = 639000.
    toScreen(box, Point3{1000.0, 0.0, 0.0}, x, y, c);
    // Ten turns of 65536 bring 639000 to -16360, which fits in 16 bits; nine would leave 49176,
    // which does not.
    EXPECT_EQ(x, static_cast<int16_t>(639000 - 10 * 65536));
}

TEST(TruncateToInt16, TowardZeroKeepingTheLowSixteenBits) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int16_t expected;
    };
    // The fraction is dropped first, then the low sixteen bits are read as a signed number: 65535
    // becomes -1, and 58368 becomes 58368 - 65536 = -7168. Values beyond every integer type are
    // included because a plain cast of them is undefined in C++; NaN and the infinities must give
    // 0. The offsets added to 2^62 and 2^53 are multiples of the spacing of doubles there, 1024
    // and 2, so they are not rounded away.
    const Case cases[] = {
        {0.0, 0},
        {0.999, 0},
        {-0.999, 0},
        {-1.5, -1},
        {1.5, 1},
        {std::nextafter(640.0, 0.0), 639},
        {639.0, 639},
        {32767.9, 32767},
        {32768.0, -32768},
        {-32768.5, -32768},
        {-32769.0, 32767},
        {65535.0, -1},
        {65536.0, 0},
        {65537.75, 1},
        {-65537.75, -1},
        {2147483647.5, -1},       // 2^31 - 1 keeps 0xFFFF
        {2147483648.0, 0},        // 2^31
        {-2147483648.75, 0},      // -2^31
        {-2147483649.0, -1},      // -(2^31 + 1) keeps 0xFFFF
        {4294967296.0 + 5.0, 5},  // 2^32 + 5
        {1.0e10, -7168},          // 10000000000 = 152587 * 65536 + 58368
        {-1.0e10, 7168},
        {0x1p62 + 12288.0, 12288},
        {-(0x1p62 + 12288.0), -12288},
        {0x1p53 + 2.0, 2},
        {1.0e300, 0},  // a multiple of 2^944: the low sixteen bits are zero
        {std::numeric_limits<double>::max(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {inf, 0},
        {-inf, 0},
    };
    for (const auto& c : cases) {
        // Hexfloat prints the exact value, so a failure at the double just below 640 is not shown
        // as 640.
        EXPECT_EQ(truncateToInt16(c.value), c.expected) << std::hexfloat << c.value;
    }
}
