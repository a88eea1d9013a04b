// The measuring pass: one surface call per grid point in walk order, and the fitted box.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/passes.h"
#include "tests/support/surface_recorder.h"

namespace {
// Checks which grid points the measuring pass evaluates, in what order, and what it leaves in
// plot.box. Surfaces go in as plain functions or through a SurfaceRecorder, whose logged calls
// give the coordinates and counts to compare. The pass returns 1 when the box can be drawn and 0
// when it cannot, and the box lives in the plot, so it carries over to a later call.
const ViewTransform kIdentity = makeView(0.0, 0.0, 0.0, 100.0);

double slope(double x, double y) {
    return x + 2.0 * y;
}
double flat(double, double) {
    return 1.0;
}
double lifted(double x, double y) {
    return slope(x, y) + 10.0;
}
}  // namespace

TEST(MeasureSurface, CallsTheSurfaceOncePerPointInWalkOrder) {
    SurfaceRecorder recorder(slope);
    const AxisRange x{0.0, 3.0, 1.0}, y{0.0, 2.0, 1.0};
    // Rows run from the top y downwards and x runs upwards inside each row. The start of x and the
    // end of y are visited, the opposite ends are not, so these ranges give x = 0, 1, 2 and y = 2,
    // 1.
    SurfacePlot plot{x, y, kIdentity, BoundingBox{}, recorder.function()};
    EXPECT_EQ(measureSurface(plot, 639, 479, 15), 1);
    const double expected[][2] = {{0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1}};
    ASSERT_EQ(recorder.calls().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(recorder.calls()[i].x, expected[i][0]) << i;
        EXPECT_EQ(recorder.calls()[i].y, expected[i][1]) << i;
    }
    // The box bounds the projected points and the heights 2 (at 0, 1) to 6 (at 2, 2).
    EXPECT_EQ(plot.box.zMin, 2.0);
    EXPECT_EQ(plot.box.zMax, 6.0);
    EXPECT_EQ(plot.box.xMin, 0.0);
    // The widest point is x = 2 on the row y = 1, divided by 100 + 1; the row y = 2 would give
    // only 100 * 2 / 102.
    EXPECT_EQ(plot.box.xMax, 100.0 * (2.0 / 101.0));
    EXPECT_EQ(plot.box.zExtent, 4.0);
}

TEST(MeasureSurface, ZeroWhenNothingCanBeDrawn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        AxisRange x, y;
        SurfaceFunction surface;
        size_t calls;
    };
    // Bad steps must be refused before the first surface call, hence 0 calls, while a single point
    // or a flat surface is walked in full and fails only on its zero extent. Near 1e17
    // neighbouring doubles are 16 apart, so a step of 1 leaves y unchanged and the walk would
    // never end.
    const Case cases[] = {
        {"empty x", {1.0, 1.0, 0.5}, {0.0, 2.0, 1.0}, slope, 0},
        {"empty y", {0.0, 2.0, 1.0}, {2.0, 2.0, 0.5}, slope, 0},
        {"single point", {0.0, 0.5, 1.0}, {0.0, 1.0, 1.0}, slope, 1},
        {"constant height", {0.0, 3.0, 1.0}, {0.0, 3.0, 1.0}, flat, 9},
        {"zero step", {0.0, 3.0, 0.0}, {0.0, 3.0, 1.0}, slope, 0},
        {"negative step", {0.0, 3.0, 1.0}, {0.0, 3.0, -1.0}, slope, 0},
        {"NaN step", {0.0, 3.0, nan}, {0.0, 3.0, 1.0}, slope, 0},
        {"step too small", {0.0, 3.0, 1.0}, {1.0e17, 1.0e17 + 64.0, 1.0}, slope, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceRecorder recorder(c.surface);
        SurfacePlot plot{c.x, c.y, kIdentity, BoundingBox{}, recorder.function()};
        EXPECT_EQ(measureSurface(plot, 639, 479, 15), 0);
        EXPECT_EQ(recorder.calls().size(), c.calls);
        EXPECT_EQ(plot.box.screenMaxX, 639);
        EXPECT_EQ(plot.box.screenMaxY, 479);
        EXPECT_EQ(plot.box.screenMaxColor, 15);
    }
}

TEST(MeasureSurface, ASecondRunWidensTheSameBox) {
    const AxisRange x{0.0, 3.0, 1.0}, y{0.0, 2.0, 1.0};
    SurfacePlot plot{x, y, kIdentity, BoundingBox{}, slope};
    ASSERT_EQ(measureSurface(plot, 639, 479, 15), 1);
    // The lifted heights run from 12 to 16, so a zMin still at 2 shows that the pass does not
    // reset the box.
    plot.surface = lifted;
    ASSERT_EQ(measureSurface(plot, 639, 479, 15), 1);
    EXPECT_EQ(plot.box.zMin, 2.0);  // from the first run
    EXPECT_EQ(plot.box.zMax, 16.0);
    EXPECT_EQ(plot.box.zExtent, 14.0);
}
