// The edges for the numbers and the order of the box's edges, from corners on the screen.
#include "axes/box_edges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {
// A box seen from above, x to the right along the front, y going back to the right, heights
// up: the floor's corners as on an oblique drawing, the top 100 pixels above.
BoxCorners oblique(bool upsideDown) {
    BoxCorners c;
    for (int i = 0; i < 8; ++i) {
        const double x = (i & 1) != 0 ? 1.0 : 0.0;
        const double y = (i & 2) != 0 ? 1.0 : 0.0;
        const double z = (i & 4) != 0 ? 1.0 : 0.0;
        const double sx = 100.0 + 200.0 * x + 80.0 * y;
        const double sy = 300.0 - 60.0 * y - 100.0 * z;
        c[static_cast<size_t>(i)] = {sx, upsideDown ? 600.0 - sy : sy};
    }
    return c;
}

std::set<int> cornersOf(const BoxEdge& e) {
    return {e.from, e.to};
}
}  // namespace

TEST(BoxEdges, NumbersGoOnTheFloorEdgesNearestTheReader) {
    const EdgeChoice choice = chooseEdges(oblique(false));
    // The floor's lowest corner on the screen is (x0, y0, z0): corner 0.
    EXPECT_EQ(cornersOf(choice.xEdge), (std::set<int>{0, 1}));
    EXPECT_EQ(cornersOf(choice.yEdge), (std::set<int>{0, 2}));
    // Of the two corners beside it, (x0, y1) lies further left: the height's edge stands there.
    EXPECT_EQ(cornersOf(choice.zEdge), (std::set<int>{2, 6}));
    // x's ticks point away from the box along y (down and to the left on the screen), y's along
    // x (to the left).
    EXPECT_NEAR(choice.xOut.x, -0.8, 1e-12);
    EXPECT_NEAR(choice.xOut.y, 0.6, 1e-12);
    EXPECT_NEAR(choice.yOut.x, -1.0, 1e-12);
    EXPECT_EQ(choice.zOut.x, -1.0);
}

TEST(BoxEdges, TheFarCornersThreeEdgesAreBehind) {
    const EdgeChoice choice = chooseEdges(oblique(false));
    ASSERT_EQ(choice.behindCount, 3);
    std::set<std::set<int>> all;
    for (int i = 0; i < 12; ++i) {
        const BoxEdge& e = choice.edges[static_cast<size_t>(i)];
        EXPECT_EQ(__builtin_popcount(static_cast<unsigned>(e.from ^ e.to)), 1);
        all.insert(cornersOf(e));
        const bool atFar = e.from == 3 || e.to == 3;  // (x1, y1, z0)
        EXPECT_EQ(atFar, i < 3) << e.from << "-" << e.to;
    }
    EXPECT_EQ(all.size(), 12u);
}

TEST(BoxEdges, AnUpsideDownPictureHasItsTopForAFloor) {
    const EdgeChoice choice = chooseEdges(oblique(true));
    // Heights grow downward on the screen: the z1 face is lowest, its lowest corner (x0, y1, z1).
    EXPECT_EQ(cornersOf(choice.xEdge), (std::set<int>{6, 7}));
    EXPECT_EQ(cornersOf(choice.yEdge), (std::set<int>{4, 6}));
}
