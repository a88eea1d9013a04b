// The three height functions and the normal distribution approximation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "scene/surfaces.h"

namespace {
// The exact standard normal distribution function.
double exactPhi(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}
}  // namespace

TEST(NormalCdf, AtZeroLiesJustBelowOneHalf) {
    const double below = 0.5 - normalCdf(0.0);
    EXPECT_GT(below, 8.1e-8);
    EXPECT_LT(below, 8.3e-8);
    EXPECT_EQ(normalCdf(-0.0), normalCdf(0.0));
}

TEST(NormalCdf, NegativeArgumentsGiveExactlyTheComplement) {
    for (int i = 1; i <= 4000; ++i) {
        const double x = i * 0.00217;
        ASSERT_EQ(normalCdf(-x), 1.0 - normalCdf(x)) << x;
        ASSERT_EQ(normalCdf(x) + normalCdf(-x), 1.0) << x;
    }
}

TEST(NormalCdf, StaysWithinItsKnownErrorOfTheExactFunction) {
    EXPECT_NEAR(normalCdf(1.0) - exactPhi(1.0), 6.6e-6, 0.05e-6);
    EXPECT_NEAR(normalCdf(-1.0) - exactPhi(-1.0), -6.6e-6, 0.05e-6);
    double worst = 0.0;
    for (int i = -12000; i <= 12000; ++i) {
        const double x = i * 0.001;
        worst = std::fmax(worst, std::fabs(normalCdf(x) - exactPhi(x)));
    }
    EXPECT_GT(worst, 1.1e-5);
    EXPECT_LT(worst, 1.2e-5);
    EXPECT_EQ(normalCdf(40.0), 1.0);
    EXPECT_EQ(normalCdf(-40.0), 0.0);
}

TEST(Surfaces, FactorsAreTheNamedFunctions) {
    for (double v : {-6.05, -1.3, 0.0, 0.7, 2.05}) {
        EXPECT_EQ(sinCos(v, 0.0), std::sin(v)) << v;
        EXPECT_EQ(sinCos(0.0, v), 0.0) << v;
        EXPECT_EQ(normalProduct(v, 0.0), normalCdf(v)) << v;
        // The second factor is a cosine, not another normal value.
        EXPECT_EQ(normalProduct(0.3, v), normalCdf(0.3) * std::cos(v)) << v;
        EXPECT_EQ(sinCos(0.3, v), std::sin(0.3) * std::cos(v)) << v;
    }
}

TEST(MandelbrotCount, KnownOrbits) {
    struct Case {
        double x, y, count;
    };
    const Case cases[] = {
        {0.0, 0.0, 16.0},   // a fixed point
        {0.0, -2.0, 16.0},  // -2, 2, 2, ...: a modulus of exactly 2 is no escape
        {0.0, 1.0, 2.0},    // 1, 2, 5
        {1.0, 0.0, 16.0},   // i cycles through -1 + i and -i
        {-2.0, 2.0, 0.0},   // |c| = sqrt 8 before any squaring
        {0.0, 0.3, 11.0},  {0.0, 0.25, 16.0}, {0.0, 2.0, 1.0},  // 2, then 6
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mandelbrotCount(c.x, c.y), c.count) << c.x << " " << c.y;
    }
}

TEST(MandelbrotCount, ASixteenthSquaringThatEscapesStillCountsSixteen) {
    // From scene c's grid: the orbit of y + x i first leaves the circle after 16 squarings.
    const double x = -0.3750000000000052, y = 0.4500000000000053;
    EXPECT_EQ(mandelbrotCount(x, y), 16.0);
    double re = y, im = x;
    for (int i = 0; i < 16; ++i) {
        ASSERT_LE(std::sqrt(re * re + im * im), 2.0) << i;
        const double r = re * re - im * im + y;
        im = im * re + re * im + x;
        re = r;
    }
    EXPECT_GT(std::sqrt(re * re + im * im), 2.0);
}

TEST(MandelbrotCount, ComparesTheSquareRootNotTheSquaredModulus) {
    // The squared modulus rounds to just above 4, but its square root rounds to exactly 2.
    const double x = 1.998951707464189, y = 0.06474620626727066;
    ASSERT_GT(y * y + x * x, 4.0);
    ASSERT_EQ(std::sqrt(y * y + x * x), 2.0);
    EXPECT_EQ(mandelbrotCount(x, y), 1.0);
}

TEST(MandelbrotCount, ARowAtATimeGivesTheCountOfEveryPoint) {
    // Rows of every length up to a few lanes past two groups of four, over the set and its edge;
    // the points of the tests above, whose squared modulus rounds just above 4 or which escape at
    // the sixteenth squaring; and values that are not numbers, in a group of four and of eight.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::pair<std::vector<double>, double>> rows;
    for (int j = 0; j <= 160; ++j) {
        std::vector<double> xs;
        for (int i = 0; i <= 160; ++i) xs.push_back(-2.0 + i * 0.025);
        rows.emplace_back(xs, -2.0 + j * 0.025);
    }
    for (size_t n = 0; n <= 11; ++n)
        rows.emplace_back(std::vector<double>(n, -0.3750000000000052), 0.4500000000000053);
    rows.push_back({{1.998951707464189, 0.0, 1.998951707464189, -1.998951707464189, 0.5},
                    0.06474620626727066});
    rows.push_back({{nan, 0.1, inf, -inf, 0.2, nan, 0.3}, 0.0});
    rows.push_back({{0.1, nan, 1.998951707464189, inf, -inf, 0.2, nan, 0.3, 0.0, -inf, nan}, 0.0});
    rows.push_back({{0.1, 0.2, 0.3, 0.4, 0.5}, nan});
    for (const auto& [xs, y] : rows) {
        std::vector<double> counts(xs.size(), -1.0);
        mandelbrotCounts(xs.data(), xs.size(), y, counts.data());
        for (size_t i = 0; i < xs.size(); ++i) {
            const double expected = mandelbrotCount(xs[i], y);
            ASSERT_EQ(std::memcmp(&counts[i], &expected, sizeof expected), 0)
                << xs[i] << " " << y << ": " << counts[i] << " for " << expected;
        }
    }
}

TEST(MandelbrotCount, NegatingXGivesTheSameCount) {
    for (int i = 0; i <= 160; ++i) {
        for (int j = 0; j <= 160; ++j) {
            const double x = -2.0 + i * 0.025, y = -2.0 + j * 0.025;
            ASSERT_EQ(mandelbrotCount(x, y), mandelbrotCount(-x, y)) << x << " " << y;
        }
    }
}
