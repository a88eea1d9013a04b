// The grid walk: how many values each axis visits, decided by accumulated rounding, and which
// ranges are refused because their walk would never end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plot/grid_walk.h"

namespace {
const AxisRange kOneRow{0.0, 1.0, 2.0};  // visits the single y value 1

std::vector<double> walkedX(const AxisRange& x) {
    std::vector<double> xs;
    walkGrid(x, kOneRow, [&](double vx, double) { xs.push_back(vx); });
    return xs;
}

std::vector<double> walkedY(const AxisRange& y) {
    std::vector<double> ys;
    walkGrid(kOneRow, y, [&](double, double vy) { ys.push_back(vy); });
    return ys;
}
}  // namespace

TEST(Walk, CountsAndTheValueNextToTheExcludedBound) {
    struct Case {
        AxisRange range;
        size_t count;
        bool boundNeighbourVisited;
    };
    const Case cases[] = {
        {{-2.0, 2.0, 0.05}, 80, false},
        {{-6.0, 6.0, 0.05}, 241, true},
        {{-2.0, 2.0, 0.0125}, 321, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range.step);
        SCOPED_TRACE(c.range.last);
        const auto xs = walkedX(c.range);
        const auto ys = walkedY(c.range);
        ASSERT_EQ(xs.size(), c.count);
        ASSERT_EQ(ys.size(), c.count);
        EXPECT_EQ(xs.front(), c.range.first);
        EXPECT_EQ(ys.front(), c.range.last);
        const double last = c.range.last;
        if (c.boundNeighbourVisited) {
            // The last value lies just inside the bound.
            EXPECT_LT(xs.back(), last);
            EXPECT_GT(xs.back(), last - 1e-9);
        } else {
            // The walk ends one step short: the next sum lies just beyond the bound.
            EXPECT_NEAR(xs.back(), last - c.range.step, 1e-9);
            EXPECT_GE(xs.back() + c.range.step, last);
            EXPECT_LT(xs.back() + c.range.step, last + 1e-9);
        }
        // For first = -last the y walk visits exactly the negatives of the x values.
        for (size_t i = 0; i < xs.size(); ++i) ASSERT_EQ(ys[i], -xs[i]) << i;
    }
}

TEST(Walk, ValuesAreAccumulatedNotMultiplied) {
    const auto xs = walkedX(AxisRange{-2.0, 2.0, 0.05});
    double nineAdditions = -2.0;
    for (int i = 0; i < 9; ++i) nineAdditions = nineAdditions + 0.05;
    ASSERT_GE(xs.size(), 10u);
    EXPECT_EQ(xs[9], nineAdditions);
    EXPECT_NE(xs[9], -2.0 + 9 * 0.05);  // the accumulated value is not the multiple
}

TEST(Walk, RowsRunDownwardAndXUpwardWithinEachRow) {
    std::vector<std::pair<double, double>> points;
    walkGrid(AxisRange{0.0, 3.0, 1.0}, AxisRange{0.0, 2.0, 1.0},
             [&](double x, double y) { points.emplace_back(x, y); });
    const std::vector<std::pair<double, double>> expected = {{0.0, 2.0}, {1.0, 2.0}, {2.0, 2.0},
                                                             {0.0, 1.0}, {1.0, 1.0}, {2.0, 1.0}};
    EXPECT_EQ(points, expected);
}

TEST(Walk, EmptyRangesVisitNothing) {
    EXPECT_TRUE(walkedX(AxisRange{1.0, 1.0, 0.1}).empty());
    EXPECT_TRUE(walkedX(AxisRange{2.0, 1.0, 0.1}).empty());
    EXPECT_TRUE(walkedY(AxisRange{1.0, 1.0, 0.1}).empty());
    EXPECT_TRUE(walkedY(AxisRange{2.0, 1.0, 0.1}).empty());
}

TEST(Walk, RangesThatWouldNeverEndAreNotWalked) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const AxisRange never[] = {
        {-2.0, 2.0, 0.0},
        {-2.0, 2.0, -0.05},
        {-2.0, 2.0, nan},
        {-2.0, 2.0, -inf},
        {1.0e17, 1.0e17 + 64.0, 1.0},  // 1 is below the spacing of doubles there
        // Half the spacing at 1: from 1.0 the sum ties back to 1.0, although it would move
        // the odd-mantissa bound 1 + 3 * 2^-52.
        {1.0, 1.0 + 3.0 * 0x1p-52, 0x1p-53},
        {-inf, 0.0, 1.0},
        {0.0, inf, 1.0},
    };
    for (const auto& r : never) {
        SCOPED_TRACE(testing::Message() << r.first << " " << r.last << " " << r.step);
        EXPECT_FALSE(walkEnds(r));
        int visits = 0;
        walkGrid(r, kOneRow, [&](double, double) { ++visits; });
        walkGrid(kOneRow, r, [&](double, double) { ++visits; });
        EXPECT_EQ(visits, 0);
    }
}

TEST(Walk, StepsThatMoveEveryValueEnd) {
    const AxisRange ends[] = {
        {-2.0, 2.0, 0.05},
        {-2.0, 2.0, 0.0125},
        {1.0, 1.0 + 3.0 * 0x1p-52, 0x1p-52},                // one spacing per step: three values
        {1.0, 1.0 + 3.0 * 0x1p-52, 0x1.0000000000001p-53},  // just over half: rounds up
        {0.0, 0.0, 1.0e-300},
        {-2.0, 2.0, std::numeric_limits<double>::infinity()},  // one value
    };
    for (const auto& r : ends) {
        SCOPED_TRACE(testing::Message() << r.first << " " << r.last << " " << r.step);
        EXPECT_TRUE(walkEnds(r));
    }
    EXPECT_EQ(walkedX(ends[2]).size(), 3u);
    EXPECT_EQ(walkedX(ends[3]).size(), 3u);
    EXPECT_EQ(walkedX(ends[5]).size(), 1u);
}

// The drawing pass's rows: the y values of the downward walk, each with y + step as computed,
// which names the row before only where it is that row's y bit for bit.
TEST(Walk, CellRowsNameTheRowAboveOnlyWhereItIsTheRowBefore) {
    const AxisRange range{-1.3, 1.3, 0.01};
    std::vector<double> ys;
    walkDownward(range, [&](double y) {
        ys.push_back(y);
        return true;
    });
    std::vector<CellRow> rows;
    CellRow row;
    for (CellRowWalk walk(range); walk.next(row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), ys.size());
    size_t separate = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].y, ys[k]);
        EXPECT_EQ(rows[k].above, ys[k] + range.step);
        EXPECT_EQ(rows[k].aboveIsPrevious, k > 0 && rows[k].above == ys[k - 1]);
        if (k > 0 && !rows[k].aboveIsPrevious) ++separate;
    }
    EXPECT_FALSE(rows[0].aboveIsPrevious);
    EXPECT_GT(separate, 0u);  // the sums differ from the differences in the last bits somewhere
}
