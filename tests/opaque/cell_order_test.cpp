// The painting order of the cells against the depth buffer: painting the cells' halves one over
// another in that order leaves the nearest half on top at nearly every pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "opaque/cell_order.h"
#include "opaque/depth_buffer.h"
#include "opaque_mesh.h"

TEST(OpaqueCellOrder, PaintingBackToFrontLeavesTheNearestCellOnTop) {
    const KeptMesh mesh = keepMatrix(matrixOf(60, 50, -3, 3, -2.5, 2.5, [](double x, double y) {
        return std::sin(x * 1.3) * std::cos(y) * 1.5 + 0.2 * x * y;
    }));
    const double views[][4] = {
        {30, 200, 30, 40}, {-35, 0, 120, 25}, {20, 190, 250, 12}, {55, 180, 320, 8}};
    for (const auto& v : views) {
        SCOPED_TRACE(v[2]);
        const ViewTransform view = makeView(v[0], v[1], v[2], v[3]);
        ScreenMesh screen;
        ASSERT_TRUE(mapMesh(mesh, view, kLimits, PictureFrame{640, 480}, screen, 0));
        DepthBuffer depth;
        fillDepth(screen, depth, 0);
        const std::vector<uint32_t> order = cellsBackToFront(mesh, screen);
        size_t solid = 0;
        for (const ScreenCell& c : screen.cells) solid += c.solid ? 1 : 0;
        ASSERT_EQ(order.size(), solid);

        // A painter of its own: every pixel centre takes the last cell painted over it.
        std::vector<int64_t> painted(depth.half.size(), -1);
        for (uint32_t cell : order) {
            for (int half = 0; half < 2; ++half) {
                double x[3], y[3];
                for (int i = 0; i < 3; ++i) {
                    const ScreenVertex& p =
                        screen.vertices[halfCorner(cornersOf(screen, cell), half, i)];
                    x[i] = p.x;
                    y[i] = p.y;
                }
                for (int py = 0; py < 480; ++py) {
                    const double cy = py + 0.5;
                    if (cy < std::min({y[0], y[1], y[2]}) || cy > std::max({y[0], y[1], y[2]}))
                        continue;
                    for (int px = static_cast<int>(std::max(0.0, std::min({x[0], x[1], x[2]})));
                         px < 640 && px <= std::max({x[0], x[1], x[2]}); ++px) {
                        const double cx = px + 0.5;
                        double s[3];
                        for (int e = 0; e < 3; ++e) {
                            const int f = (e + 1) % 3;
                            s[e] = (x[f] - x[e]) * (cy - y[e]) - (y[f] - y[e]) * (cx - x[e]);
                        }
                        if ((s[0] >= 0 && s[1] >= 0 && s[2] >= 0) ||
                            (s[0] <= 0 && s[1] <= 0 && s[2] <= 0)) {
                            painted[static_cast<size_t>(py) * 640 + static_cast<size_t>(px)] = cell;
                        }
                    }
                }
            }
        }
        size_t covered = 0, same = 0;
        for (size_t i = 0; i < painted.size(); ++i) {
            if (depth.half[i] == kNoHalf) {
                EXPECT_EQ(painted[i], -1);
                continue;
            }
            ++covered;
            same += painted[i] == static_cast<int64_t>(depth.half[i] / 2) ? 1 : 0;
        }
        EXPECT_GT(covered, 20000u);
        // Only pixel centres on an edge shared by two cells may go either way.
        EXPECT_GE(same * 1000, covered * 995) << same << " of " << covered;
    }
}
