// The three scenes through both passes: their constants, their counts, and where their points
// land on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "plot/passes.h"
#include "scene/scenes.h"
#include "scene/surfaces.h"
#include "tests/support/recording_device.h"
#include "tests/support/surface_recorder.h"

namespace {
// Runs each scene through the measuring and drawing passes against recorders, then checks
// constants, call counts, grid coordinates and line ends. runScene is the shared path: one plot
// object carries the box filled by the measuring pass into the drawing pass, so the two must run
// in that order on the same plot. The recorded calls and lines land in a SceneRun, which the tests
// index by cell. The last two tests go through plotScene instead and look only at its result and
// the lines.
struct SceneFigures {
    const char* name;
    const SceneDefinition* scene;
    int columns;  // x values visited
    int rows;     // y values visited
};

// The counts do not follow from (last - first) / step + 1: from -2 to 2 by 0.05 that gives 81, but
// 80 values are expected. From -6 to 6 by 0.05 it does give the 241 listed, and by 0.0125 from -2
// to 2 the 321. A changed range or step needs its count checked against the passes.
const SceneFigures kScenes[] = {
    {"a", &sineCosineScene, 80, 80},
    {"b", &normalProductScene, 80, 241},
    {"c", &mandelbrotScene, 321, 321},
};

// One scene's two passes with recorded surface calls and lines.
struct SceneRun {
    std::vector<SurfaceCall> measured;
    // Starts at a value the tests do not accept, so a run that never measured cannot pass for a
    // good one.
    int measureResult = -1;
    BoundingBox box;
    std::vector<SurfaceCall> drawn;
    RecordingDevice device;
};

// Leaves both passes' records in `run`. The 639, 479 and 15 are the largest column, row and
// colour, not sizes, and match the limits in onScreen and the colour checks.
void runScene(const SceneDefinition& scene, SceneRun& run) {
    SurfaceRecorder recorder(scene.surface);
    const AxisRange xRange = scene.xRange;
    const AxisRange yRange = scene.yRange;
    const ViewTransform view = makeView(scene.elevation, scene.roll, scene.azimuth, scene.distance);
    SurfacePlot plot{xRange, yRange, view, BoundingBox{}, recorder.function()};
    run.measureResult = measureSurface(plot, 639, 479, 15);
    run.box = plot.box;
    run.measured = recorder.calls();
    // The measuring calls must be saved before this and dropped here. Otherwise the drawing record
    // would start with them and hold four calls a point instead of three.
    recorder.clear();
    drawSurface(plot, run.device);
    run.drawn = recorder.calls();
}

bool onScreen(int16_t x, int16_t y) {
    return x >= 0 && x <= 639 && y >= 0 && y <= 479;
}
}  // namespace

TEST(Scenes, ConstantsOfTheThreeScenes) {
    struct Expected {
        const SceneDefinition* scene;
        SurfaceFunction surface;
        double angles[3], distance, x[3], y[3];
    };
    const Expected expected[] = {
        {&sineCosineScene,
         sinCos,
         {45.0, 210.0, 15.0},
         100.0,
         {-2.0, 2.0, 0.05},
         {-2.0, 2.0, 0.05}},
        {&normalProductScene,
         normalProduct,
         {30.0, 180.0, 60.0},
         100.0,
         {-2.0, 2.0, 0.05},
         {-6.0, 6.0, 0.05}},
        {&mandelbrotScene,
         mandelbrotCount,
         {80.0, 190.0, 230.0},
         1314.15,
         {-2.0, 2.0, 0.0125},
         {-2.0, 2.0, 0.0125}},
    };
    for (const auto& e : expected) {
        const SceneDefinition& s = *e.scene;
        // The fields are compared exactly, without a tolerance, so even a last-bit change to a
        // constant fails here.
        EXPECT_EQ(s.surface, e.surface);
        EXPECT_EQ(s.elevation, e.angles[0]);
        EXPECT_EQ(s.roll, e.angles[1]);
        EXPECT_EQ(s.azimuth, e.angles[2]);
        EXPECT_EQ(s.distance, e.distance);
        EXPECT_EQ(s.xRange.first, e.x[0]);
        EXPECT_EQ(s.xRange.last, e.x[1]);
        EXPECT_EQ(s.xRange.step, e.x[2]);
        EXPECT_EQ(s.yRange.first, e.y[0]);
        EXPECT_EQ(s.yRange.last, e.y[1]);
        EXPECT_EQ(s.yRange.step, e.y[2]);
        // Every angle already lies in [0, 360): converted without reduction.
        for (double a : e.angles) EXPECT_EQ(angleToRadians(a), a * 0.0174533);
    }
}

TEST(Scenes, CountsOfBothPasses) {
    for (const auto& f : kScenes) {
        SCOPED_TRACE(f.name);
        SceneRun run;
        runScene(*f.scene, run);
        const size_t points = static_cast<size_t>(f.columns) * static_cast<size_t>(f.rows);
        EXPECT_EQ(run.measureResult, 1);
        EXPECT_EQ(run.measured.size(), points);
        // Drawing evaluates three corners for each cell and sends two segments. Scene a has 80 *
        // 80 = 6400 points, so 19200 evaluations and 12800 lines.
        EXPECT_EQ(run.drawn.size(), 3 * points);
        EXPECT_EQ(run.device.lines.size(), 2 * points);
        EXPECT_EQ(run.device.otherCalls, 0);
    }
}

TEST(Scenes, BothPassesSeeTheSameGridValues) {
    for (const auto& f : kScenes) {
        SCOPED_TRACE(f.name);
        SceneRun run;
        runScene(*f.scene, run);
        // Must hold before the loop, which reads drawn[3 * i] without a bounds check.
        ASSERT_EQ(run.drawn.size(), 3 * run.measured.size());
        for (size_t i = 0; i < run.measured.size(); ++i) {
            // Each cell's first corner is the measuring pass's point of the same place.
            ASSERT_EQ(run.drawn[3 * i].x, run.measured[i].x) << i;
            ASSERT_EQ(run.drawn[3 * i].y, run.measured[i].y) << i;
        }
    }
}

TEST(Scenes, MeasuredPointsMapOntoTheScreen) {
    // Only the extra column (one step past the last x) and the extra row (one step past the
    // first y) lie outside the box; every other end of a segment is a measured grid point.
    for (const auto& f : kScenes) {
        SCOPED_TRACE(f.name);
        SceneRun run;
        runScene(*f.scene, run);
        const auto& lines = run.device.lines;
        int offScreenEnds = 0;
        for (size_t cell = 0; cell < lines.size() / 2; ++cell) {
            // Cells are recorded row after row, so with 80 columns cells 79, 159 and so on end a
            // row. Their row segment runs to the extra column, which was never measured.
            const bool lastInRow =
                cell % static_cast<size_t>(f.columns) == static_cast<size_t>(f.columns) - 1;
            const LineCall& rowSegment = lines[2 * cell];
            const LineCall& columnSegment = lines[2 * cell + 1];
            ASSERT_TRUE(onScreen(rowSegment.x1, rowSegment.y1)) << cell;
            if (!lastInRow) {
                ASSERT_TRUE(onScreen(rowSegment.x2, rowSegment.y2)) << cell;
                ASSERT_GE(rowSegment.color, 0) << cell;
                ASSERT_LE(rowSegment.color, 15) << cell;
            }
            for (const LineCall* l : {&rowSegment, &columnSegment}) {
                // Each negated bool adds 0 or 1, so one segment contributes at most 2.
                offScreenEnds += !onScreen(l->x1, l->y1) + !onScreen(l->x2, l->y2);
            }
        }
        if (f.scene == &sineCosineScene) {
            // Scene a reaches off the screen with a few ends, which are passed on unchanged.
            EXPECT_GT(offScreenEnds, 0);
        }
    }
}

TEST(Scenes, MandelbrotHeightsSpanZeroToSixteen) {
    SceneRun run;
    runScene(mandelbrotScene, run);
    ASSERT_FALSE(run.measured.empty());
    // The first point visited has the first x but the last y, the corner (-2, 2). Its count is 0,
    // which supplies the box's minimum.
    EXPECT_EQ(run.measured[0].x, -2.0);
    EXPECT_EQ(run.measured[0].y, 2.0);
    EXPECT_EQ(mandelbrotCount(-2.0, 2.0), 0.0);
    EXPECT_EQ(run.box.zMin, 0.0);
    EXPECT_EQ(run.box.zMax, 16.0);
    EXPECT_EQ(run.box.zExtent, 16.0);
}

TEST(Scenes, PlottingTwiceDrawsTheSameLines) {
    for (const auto& f : kScenes) {
        SCOPED_TRACE(f.name);
        RecordingDevice first, second;
        EXPECT_EQ(plotScene(*f.scene, 639, 479, 15, first), 0);
        EXPECT_EQ(plotScene(*f.scene, 639, 479, 15, second), 0);
        EXPECT_EQ(first.lines.size(), static_cast<size_t>(2 * f.columns * f.rows));
        // Equal lines from two runs show that plotting leaves nothing behind that changes the next
        // plot.
        EXPECT_TRUE(first.lines == second.lines);
    }
}

TEST(Scenes, AFlatSurfaceDrawsNothingAndStillReturnsZero) {
    // A copy, so that replacing the surface does not disturb the shared scene used by the other
    // tests.
    SceneDefinition flat = sineCosineScene;
    // A constant height makes the lowest and highest z equal, so the box has no height to scale
    // by.
    flat.surface = [](double, double) { return 0.25; };
    RecordingDevice device;
    EXPECT_EQ(plotScene(flat, 639, 479, 15, device), 0);
    EXPECT_TRUE(device.lines.empty());
}
