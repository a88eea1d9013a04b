// The window's drawing pace: at most 60 pictures a second, and a share of the time bounded by
// the last picture's cost, scaled to the window's size now.
#include "window/window_pace.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPace, BoundsTheShareOfTimeByTheLastCostScaledToTheSize) {
    constexpr long long kSmall = 640 * 480;
    const struct {
        const char* name;
        double cost;          // seconds the last picture took, at kSmall pixels
        long long pixelsNow;  // the window's pixels now
        double expectedWait;  // after the last picture's end
    } cases[] = {
        {"cheap picture: 60 a second", 0.001, kSmall, 1.0 / 60},
        {"costly picture: four times its cost", 0.010, kSmall, 0.040},
        {"grown window: the cost scaled up", 0.001, kSmall * 100, 0.400},
        {"shrunk window: no slower than 60 a second", 0.010, kSmall / 100, 1.0 / 60},
        {"nothing measured yet", 0, kSmall, 1.0 / 60},
        {"no pixels (minimised)", 0.010, 0, 1.0 / 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowPace pace;
        noteWindowDrawn(pace, kSmall, 5.0, 5.0 + c.cost);
        EXPECT_NEAR(nextWindowDrawing(pace, c.pixelsNow), 5.0 + c.cost + c.expectedWait, 1e-9);
    }
}

TEST(WindowPace, APictureOfNoPixelsOrBackwardClockCostsNothing) {
    WindowPace pace;
    noteWindowDrawn(pace, 0, 1.0, 2.0);
    EXPECT_NEAR(nextWindowDrawing(pace, 640 * 480), 2.0 + 1.0 / 60, 1e-9);
    noteWindowDrawn(pace, 640 * 480, 3.0, 2.5);
    EXPECT_NEAR(nextWindowDrawing(pace, 640 * 480), 2.5 + 1.0 / 60, 1e-9);
}

}  // namespace
