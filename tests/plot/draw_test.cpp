// The drawing pass on small grids: the calls of a cell in their order, the colour rule, the
// extra row and column, and the shared corners of neighbouring cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "plot/passes.h"
#include "scene/surfaces.h"
#include "tests/support/recording_device.h"
#include "tests/support/surface_recorder.h"

namespace {
const ViewTransform kIdentity = makeView(0.0, 0.0, 0.0, 100.0);

// Heights of whole numbers plus a half: with a box from 0 to 15 and 15 colours, the colour of
// a height is its whole part (toward zero), negative ones included.
double stairs(double x, double y) {
    const int i = static_cast<int>(std::lround(x)), j = static_cast<int>(std::lround(y));
    switch (10 * i + j) {
        case 1:
            return 5.5;  // (0, 1)
        case 11:
            return 3.5;  // (1, 1)
        case 12:
            return -2.5;  // (1, 2)
        case 21:
            return 3.5;  // (2, 1)
        case 22:
            return 9.5;  // (2, 2)
        case 31:
            return 7.5;  // (3, 1)
        case 32:
            return 7.5;  // (3, 2)
        default:
            return 0.5;
    }
}

// A box fitted by hand: X and Y from -1 to 1, heights from 0 to 15.
BoundingBox handFittedBox() {
    BoundingBox box;
    includePoint(box, Point3{-1.0, -1.0, 0.0});
    includePoint(box, Point3{1.0, 1.0, 15.0});
    fitToScreen(box, 639, 479, 15);
    return box;
}

struct Screened {
    int16_t x, y, color;
};

Screened screened(const BoundingBox& box, double x, double y, double z) {
    Screened s{};
    toScreen(box, projectPoint(kIdentity, Point3{x, y, z}), s.x, s.y, s.color);
    return s;
}
}  // namespace

TEST(DrawSurface, EachCellCallsTheSurfaceThreeTimesBeforeDrawing) {
    SurfaceRecorder recorder(stairs);
    const AxisRange x{0.0, 3.0, 1.0}, y{0.0, 1.0, 1.0};  // x 0, 1, 2 on the row y = 1
    SurfacePlot plot{x, y, kIdentity, handFittedBox(), recorder.function()};
    RecordingDevice device;
    drawSurface(plot, device);

    const double corners[][2] = {{0, 1}, {1, 1}, {1, 2}, {1, 1}, {2, 1},
                                 {2, 2}, {2, 1}, {3, 1}, {3, 2}};
    const auto& calls = recorder.calls();
    ASSERT_EQ(calls.size(), 9u);
    ASSERT_EQ(device.lines.size(), 6u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].x, corners[i][0]) << i;
        EXPECT_EQ(calls[i].y, corners[i][1]) << i;
    }
    for (size_t cell = 0; cell < 3; ++cell) {
        // Three surface calls, then the row segment, then the column segment.
        EXPECT_LT(calls[3 * cell + 2].sequence, device.lineSequence[2 * cell]);
        EXPECT_LT(device.lineSequence[2 * cell], device.lineSequence[2 * cell + 1]);
        if (cell + 1 < 3) {
            EXPECT_LT(device.lineSequence[2 * cell + 1], calls[3 * cell + 3].sequence);
        }
    }
    EXPECT_EQ(device.otherCalls, 0);
}

TEST(DrawSurface, SegmentsTakeTheSmallerColourAndEndAtTheSecondCorner) {
    const AxisRange x{0.0, 3.0, 1.0}, y{0.0, 1.0, 1.0};
    const BoundingBox box = handFittedBox();
    SurfacePlot plot{x, y, kIdentity, box, stairs};
    RecordingDevice device;
    drawSurface(plot, device);
    ASSERT_EQ(device.lines.size(), 6u);

    // Colours of the corners: (0,1) 5, (1,1) 3, (1,2) -2, (2,1) 3, (2,2) 9, (3,1) 7, (3,2) 7.
    const int16_t colors[] = {3, -2, 3, 3, 3, 7};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(device.lines[i].color, colors[i]) << i;

    for (int cell = 0; cell < 3; ++cell) {
        const double x0 = cell, x1 = cell + 1.0;
        const Screened p0 = screened(box, x0, 1.0, stairs(x0, 1.0));
        const Screened p1 = screened(box, x1, 1.0, stairs(x1, 1.0));
        const Screened p2 = screened(box, x1, 2.0, stairs(x1, 2.0));
        const auto first = static_cast<size_t>(2 * cell);
        const LineCall row = device.lines[first], column = device.lines[first + 1];
        EXPECT_EQ(row, (LineCall{std::min(p0.color, p1.color), p0.x, p0.y, p1.x, p1.y})) << cell;
        EXPECT_EQ(column, (LineCall{std::min(p2.color, p1.color), p2.x, p2.y, p1.x, p1.y})) << cell;
        if (cell > 0) {
            // This cell's first corner is the previous cell's second corner, to the pixel.
            const LineCall previous = device.lines[first - 2];
            EXPECT_EQ(row.x1, previous.x2);
            EXPECT_EQ(row.y1, previous.y2);
        }
    }
}

TEST(DrawSurface, ReachesOneStepPastTheGridAndUsesTheSumForY1) {
    // With -2 to 2 by 0.05 the walk's last x is near 1.95; the row segments end one step later,
    // near 2, and the first row's column segments start at 2 + 0.05.
    SurfaceRecorder recorder([](double x, double y) { return x * y; });
    const AxisRange range{-2.0, 2.0, 0.05};
    BoundingBox box = handFittedBox();
    SurfacePlot plot{range, range, kIdentity, box, recorder.function()};
    RecordingDevice device;
    drawSurface(plot, device);
    const auto& calls = recorder.calls();
    ASSERT_EQ(calls.size(), 3u * 80u * 80u);

    EXPECT_EQ(calls[2].y, 2.0 + 0.05);
    const SurfaceCall lastOfRow = calls[3 * 79 + 1];
    EXPECT_GE(lastOfRow.x, 2.0);
    EXPECT_LT(lastOfRow.x, 2.0 + 1e-9);
    double maxX = -10.0, minY = 10.0, maxY = -10.0;
    for (const auto& c : calls) {
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    EXPECT_EQ(maxX, lastOfRow.x);
    EXPECT_EQ(maxY, 2.0 + 0.05);
    EXPECT_NEAR(minY, -1.95, 1e-9);  // no segment leaves the last row toward smaller y

    // The row reached by 44 subtractions, near -0.2: its y + step differs in the last bit from
    // the previous row's y, and the column segments use the sum.
    const double previousRow = calls[3 * 80 * 43].y, row = calls[3 * 80 * 44].y;
    ASSERT_NE(row + 0.05, previousRow);
    EXPECT_EQ(calls[3 * 80 * 44 + 2].y, row + 0.05);
}

TEST(DrawSurface, OneValueGridsStillDrawBothSegments) {
    SurfaceRecorder recorder(stairs);
    const AxisRange oneX{0.0, 0.5, 1.0}, twoY{0.0, 2.0, 1.0};
    SurfacePlot plot{oneX, twoY, kIdentity, handFittedBox(), recorder.function()};
    RecordingDevice device;
    drawSurface(plot, device);
    EXPECT_EQ(device.lines.size(), 4u);  // rows y = 2 and y = 1, one cell each
    ASSERT_EQ(recorder.calls().size(), 6u);
    for (const auto& c : recorder.calls()) EXPECT_TRUE(c.x == 0.0 || c.x == 1.0);
    EXPECT_EQ(recorder.calls()[2].y, 3.0);
    EXPECT_EQ(recorder.calls()[5].y, 2.0);
}

TEST(DrawSurface, DrawsTheSameSegmentsEveryTime) {
    const AxisRange x{-2.0, 2.0, 0.05}, y{-6.0, 6.0, 0.05};
    SurfacePlot plot{x, y, kIdentity, BoundingBox{}, [](double a, double b) { return a - b; }};
    ASSERT_EQ(measureSurface(plot, 639, 479, 15), 1);
    const BoundingBox fitted = plot.box;
    RecordingDevice first, second;
    drawSurface(plot, first);
    drawSurface(plot, second);
    EXPECT_EQ(first.lines.size(), 2u * 80u * 241u);
    EXPECT_TRUE(first.lines == second.lines);
    EXPECT_EQ(plot.box.zExtent, fitted.zExtent);  // the box is only read
    EXPECT_EQ(plot.box.xMin, fitted.xMin);
}

TEST(DrawSurface, NonEndingWalksDrawNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const AxisRange good{0.0, 2.0, 1.0};
    const AxisRange bad[] = {
        {0.0, 2.0, 0.0}, {0.0, 2.0, -1.0}, {0.0, 2.0, nan}, {1.0e17, 1.0e17 + 64.0, 1.0}};
    for (const auto& r : bad) {
        SurfaceRecorder recorder(stairs);
        RecordingDevice device;
        SurfacePlot asX{r, good, kIdentity, handFittedBox(), recorder.function()};
        SurfacePlot asY{good, r, kIdentity, handFittedBox(), recorder.function()};
        drawSurface(asX, device);
        drawSurface(asY, device);
        EXPECT_TRUE(device.lines.empty());
        EXPECT_TRUE(recorder.calls().empty());
    }
}

TEST(DrawSurface, MatchesTheCellByCellMapping) {
    // The pass maps two corners at a time and reuses each P1 as the next P0; every segment must
    // still be what mapping the three corners of its cell one by one gives.
    struct Case {
        double elevation, roll, azimuth, distance;
        AxisRange x, y;
        SurfaceFunction surface;
    };
    const Case cases[] = {
        {45.0, 210.0, 15.0, 100.0, {-2.0, 2.0, 0.05}, {-2.0, 2.0, 0.05}, sinCos},
        {-20.0, 33.0, 300.0, 7.5, {-3.0, 1.0, 0.17}, {-1.0, 2.5, 0.11}, normalProduct},
        {80.0, 190.0, 230.0, 13.0, {-1.5, 1.5, 0.031}, {-1.2, 1.4, 0.029}, mandelbrotCount},
        {10.0, 0.0, 90.0, 3.0, {-4.0, 4.0, 0.5}, {-4.0, 4.0, 0.25}, sinCos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elevation << " " << c.distance);
        const ViewTransform view = makeView(c.elevation, c.roll, c.azimuth, c.distance);
        SurfacePlot plot{c.x, c.y, view, BoundingBox{}, c.surface};
        ASSERT_EQ(measureSurface(plot, 639, 479, 15), 1);
        RecordingDevice device;
        drawSurface(plot, device);

        std::vector<LineCall> expected;
        for (double y = c.y.last; c.y.first < y; y = y - c.y.step) {
            for (double x = c.x.first; x < c.x.last; x = x + c.x.step) {
                const double x1 = x + c.x.step, y1 = y + c.y.step;
                int16_t px0, py0, c0, px1, py1, c1, px2, py2, c2;
                toScreen(plot.box, projectPoint(view, Point3{x, y, c.surface(x, y)}), px0, py0, c0);
                toScreen(plot.box, projectPoint(view, Point3{x1, y, c.surface(x1, y)}), px1, py1,
                         c1);
                toScreen(plot.box, projectPoint(view, Point3{x1, y1, c.surface(x1, y1)}), px2, py2,
                         c2);
                expected.push_back(LineCall{std::min(c0, c1), px0, py0, px1, py1});
                expected.push_back(LineCall{std::min(c2, c1), px2, py2, px1, py1});
            }
        }
        ASSERT_EQ(device.lines.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(device.lines[i], expected[i]) << i;
    }
}
