// The tick rule over ranges people plot: ordinary, tiny, huge, negative, one-sided, flat.
#include "ticks/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
// Joins the labels with single spaces, so one string comparison checks their number, order and
// spelling; no ticks give an empty string.
std::string texts(const std::vector<Tick>& ticks) {
    std::string joined;
    for (const Tick& t : ticks) joined += (joined.empty() ? "" : " ") + t.text;
    return joined;
}

struct Case {
    double low, high;
    int most;
    const char* expected;
};

TEST(Ticks, ChoosesRoundValuesInsideTheRange) {
    // With at most 5 ticks, 0 to 10 takes step 2.5, since step 2 would need six; with at most 3 it
    // takes step 5. Notation is shared by a row's nonzero labels: up to 1e-3 they are plain, up to
    // 9e-4 they all have exponents.
    const Case cases[] = {
        {0.0, 1.0, 8, "0 0.2 0.4 0.6 0.8 1"},
        {-6.0, 6.0, 8, "-6 -4 -2 0 2 4 6"},
        {-6.0, 6.06, 8, "-6 -4 -2 0 2 4 6"},
        {0.0, 10.0, 5, "0 2.5 5 7.5 10"},
        {0.0, 10.0, 3, "0 5 10"},
        {-1.0, 1.0, 8, "-1 -0.5 0 0.5 1"},
        {-2.05, -0.3, 8, "-2 -1.75 -1.5 -1.25 -1 -0.75 -0.5"},
        {0.13, 0.17, 8, "0.13 0.14 0.15 0.16 0.17"},
        {1.0, 1.0000001, 8, "1 1.00000002 1.00000004 1.00000006 1.00000008 1.0000001"},
        {0.0, 3e6, 8, "0 5e5 1e6 1.5e6 2e6 2.5e6 3e6"},
        {0.0, 4000.0, 8, "0 1000 2000 3000 4000"},
        {-1e300, 1e300, 8, "-1e300 -5e299 0 5e299 1e300"},
        {0.0, 1e-3, 8, "0 0.0002 0.0004 0.0006 0.0008 0.001"},
        {0.0, 9e-4, 8, "0 2e-4 4e-4 6e-4 8e-4"},
        {2e-4, 2.6e-4, 8, "2e-4 2.1e-4 2.2e-4 2.3e-4 2.4e-4 2.5e-4 2.6e-4"},
        {99999.0, 100001.0, 8, "99999 99999.5 100000 100000.5 100001"},
        {5.0, -5.0, 8, "-4 -2 0 2 4"},
        {0.0, 255.0, 8, "0 50 100 150 200 250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        const std::vector<Tick> ticks = chooseTicks(c.low, c.high, c.most);
        EXPECT_EQ(texts(ticks), c.expected);
        EXPECT_LE(ticks.size(), static_cast<size_t>(c.most));
        for (const Tick& t : ticks) {
            // fmin and fmax put the bounds in order for the row that runs from 5 down to -5.
            EXPECT_GE(t.value, std::fmin(c.low, c.high));
            EXPECT_LE(t.value, std::fmax(c.low, c.high));
        }
    }
}

TEST(Ticks, ValuesAreTheDoublesTheTextsName) {
    for (const Tick& t : chooseTicks(-0.3, 0.35, 8)) {
        // Exact equality rules out drift from adding the step repeatedly: 0.1 + 0.1 + 0.1 is not
        // the double that "0.3" names.
        EXPECT_EQ(t.value, std::strtod(t.text.c_str(), nullptr)) << t.text;
        EXPECT_NE(t.text, "-0");
    }
}

TEST(Ticks, GivesThreeToEightOnAnyRangeOfWidth) {
    for (double low : {-7.3, -1e-9, 0.0, 3.0, 1e12}) {
        for (double width : {1e-6, 0.37, 1.0, 9.99, 123.0, 4e7}) {
            // At 1e12 doubles lie about 0.00012 apart; the limit there is about 1, so widths 1e-6
            // and 0.37 are skipped.
            if (width < std::fabs(low) * 1e-12) continue;  // too narrow for doubles
            const size_t n = chooseTicks(low, low + width).size();
            EXPECT_GE(n, 3u) << low << " + " << width;
            EXPECT_LE(n, 8u) << low << " + " << width;
        }
    }
}

TEST(Ticks, FlatAndBrokenRanges) {
    EXPECT_EQ(texts(chooseTicks(0.0, 0.0)), "0");
    EXPECT_EQ(texts(chooseTicks(-0.0, -0.0)), "0");
    EXPECT_EQ(texts(chooseTicks(0.1, 0.1)), "0.1");
    EXPECT_EQ(texts(chooseTicks(2.5e-7, 2.5e-7)), "2.5e-7");
    EXPECT_EQ(texts(chooseTicks(1e6, 1e6)), "1e6");
    // No double lies between these two bounds, yet one tick must still come out.
    EXPECT_EQ(chooseTicks(1.0, std::nextafter(1.0, 2.0)).size(), 1u);
    EXPECT_TRUE(chooseTicks(0.0, INFINITY).empty());
    EXPECT_TRUE(chooseTicks(NAN, 1.0).empty());
}

TEST(Ticks, WidensFlatRanges) {
    double low = 0.0, high = 0.0;
    widenFlatRange(low, high);
    EXPECT_EQ(low, -1.0);
    EXPECT_EQ(high, 1.0);
    // Away from zero the margin follows the size of the value: a tenth of 5 is 0.5 on each side.
    low = high = -5.0;
    widenFlatRange(low, high);
    EXPECT_EQ(low, -5.5);
    EXPECT_EQ(high, -4.5);
    // A reversed range is not flat: its ends are swapped and no margin is added.
    low = 3.0;
    high = 1.0;
    widenFlatRange(low, high);
    EXPECT_EQ(low, 1.0);
    EXPECT_EQ(high, 3.0);
}
}  // namespace
