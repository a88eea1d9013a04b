// The grid walk: how many values each axis visits, decided by accumulated rounding.
#include <gtest/gtest.h>

#include <vector>

#include "plot/grid_walk.h"

namespace {
struct WalkCase {
    AxisRange range;
    int count;
};

std::vector<double> walkedX(const AxisRange& x) {
    std::vector<double> xs;
    walkGrid(x, AxisRange{0.0, 1.0, 2.0}, [&](double vx, double) { xs.push_back(vx); });
    return xs;
}
}  // namespace

TEST(Walk, CountsOfTheScenesRanges) {
    const WalkCase cases[] = {
        {{-2.0, 2.0, 0.05}, 80}, {{-6.0, 6.0, 0.05}, 241}, {{-2.0, 2.0, 0.0125}, 321}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(walkedX(c.range).size()), c.count) << c.range.last;
    }
}
