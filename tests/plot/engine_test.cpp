// The engine against the exact passes: the same segments in the same order for the scenes and
// for random views and grids; holes and matrices as the engine describes them.
#include "plot/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "plot/passes.h"
#include "scene/scenes.h"
#include "scene/surfaces.h"
#include "tests/support/recording_device.h"

namespace {
class FunctionRows final : public RowSurface {
public:
    explicit FunctionRows(SurfaceFunction f) : f_(f) {}
    void evaluateRow(const double* xs, size_t count, double y, double* heights) const override {
        for (size_t i = 0; i < count; ++i) heights[i] = f_(xs[i], y);
    }

private:
    SurfaceFunction f_;
};

class RecordingSink final : public SegmentSink {
public:
    std::vector<LineCall> lines;
    void draw(const Segment* s, size_t n) override {
        for (size_t i = 0; i < n; ++i)
            lines.push_back({s[i].color, s[i].x1, s[i].y1, s[i].x2, s[i].y2});
    }
};

std::vector<LineCall> exactLines(const SceneDefinition& scene, PlotLimits limits) {
    RecordingDevice device;
    plotScene(scene, limits.maxX, limits.maxY, limits.maxColor, device);
    return device.lines;
}

std::vector<LineCall> engineLines(const SceneDefinition& scene, PlotLimits limits, int threads) {
    const FunctionRows rows(scene.surface);
    const ViewTransform view = makeView(scene.elevation, scene.roll, scene.azimuth, scene.distance);
    RecordingSink sink;
    EngineOptions options;
    options.threads = threads;
    plotSampled({&rows, scene.xRange, scene.yRange}, view, limits, sink, options);
    return sink.lines;
}

void expectSameLines(const std::vector<LineCall>& expected, const std::vector<LineCall>& actual) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "segment " << i;
    }
}

constexpr PlotLimits kScreen{639, 479, 15};

TEST(Engine, DrawsTheScenesAsThePassesDo) {
    for (const SceneDefinition* scene : {&sineCosineScene, &normalProductScene, &mandelbrotScene}) {
        for (int threads : {1, 2, 3, 8}) {
            expectSameLines(exactLines(*scene, kScreen), engineLines(*scene, kScreen, threads));
        }
    }
}

TEST(Engine, DrawsRandomViewsAndGridsAsThePassesDo) {
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> angle(-400.0, 400.0), bound(-3.0, 3.0), step(0.01, 0.4);
    const SurfaceFunction surfaces[] = {sinCos, normalProduct, mandelbrotCount};
    for (int round = 0; round < 40; ++round) {
        SceneDefinition scene = sineCosineScene;
        scene.surface = surfaces[round % 3];
        scene.elevation = angle(random);
        scene.roll = angle(random);
        scene.azimuth = angle(random);
        scene.distance = 20.0 + std::fabs(angle(random));
        const double x0 = bound(random), y0 = bound(random);
        scene.xRange = {x0, x0 + std::fabs(bound(random)) + 0.01, step(random)};
        scene.yRange = {y0, y0 + std::fabs(bound(random)) + 0.01, step(random)};
        const PlotLimits limits{static_cast<int16_t>(15 + round * 97),
                                static_cast<int16_t>(15 + round * 61), 255};
        expectSameLines(exactLines(scene, limits), engineLines(scene, limits, 1 + round % 5));
    }
}

TEST(Engine, RefusesWhatThePassesRefuse) {
    SceneDefinition flat = sineCosineScene;
    flat.xRange = {0.0, 0.5, 1.0};  // one column: zero X extent
    flat.yRange = {0.0, 0.5, 1.0};
    EXPECT_TRUE(engineLines(flat, kScreen, 2).empty());
    SceneDefinition endless = sineCosineScene;
    endless.xRange.step = 0.0;
    EXPECT_TRUE(engineLines(endless, kScreen, 2).empty());
}

// z = x y with a hole at the origin, which lies inside the box on every axis, so that the box is
// that of the whole grid.
class HoleRows final : public RowSurface {
public:
    explicit HoleRows(bool withHole) : withHole_(withHole) {}
    void evaluateRow(const double* xs, size_t count, double y, double* heights) const override {
        for (size_t i = 0; i < count; ++i) {
            const bool hole = withHole_ && xs[i] == 0.0 && y == 0.0;
            heights[i] = hole ? std::numeric_limits<double>::quiet_NaN() : xs[i] * y;
        }
    }

private:
    bool withHole_;
};

TEST(Engine, LeavesOutTheSegmentsOfAHole) {
    const ViewTransform view = makeView(30.0, 0.0, 20.0, 50.0);
    // Eight rows of eight cells, all values exact in binary: sixteen segments a row.
    const AxisRange range{-1.0, 1.0, 0.25};
    const HoleRows whole(false), holed(true);
    RecordingSink all, withHole;
    ASSERT_TRUE(plotSampled({&whole, range, range}, view, kScreen, all));
    ASSERT_TRUE(plotSampled({&holed, range, range}, view, kScreen, withHole));
    // The origin is P1 of cell 3 in row 4 (its row and column segments), P0 of cell 4 (its row
    // segment) and P2 of cell 3 in row 5 (its column segment).
    std::vector<LineCall> expected;
    for (size_t i = 0; i < all.lines.size(); ++i) {
        if (i != 4 * 16 + 6 && i != 4 * 16 + 7 && i != 4 * 16 + 8 && i != 5 * 16 + 7) {
            expected.push_back(all.lines[i]);
        }
    }
    ASSERT_EQ(all.lines.size(), 8u * 16u);
    expectSameLines(expected, withHole.lines);
}

TEST(Engine, DrawsAMatrixInsideItself) {
    HeightMatrix matrix;
    matrix.columns = 3;
    matrix.rows = 2;
    matrix.heights = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0};
    matrix.xFirst = 0.0;
    matrix.xLast = 2.0;
    matrix.yFirst = 0.0;
    matrix.yLast = 1.0;
    RecordingSink sink;
    ASSERT_TRUE(plotMatrix(matrix, makeView(0.0, 0.0, 0.0, 10.0), {100, 100, 15}, sink));
    // Last row first: its two row segments; then the first row: the column segment at column
    // 0, and for columns 1 and 2 the row segment and the column segment up to the last row.
    ASSERT_EQ(sink.lines.size(), 7u);
    const LineCall first = sink.lines[0];
    EXPECT_EQ(first.x1, 0);
    const LineCall up = sink.lines[2];
    EXPECT_EQ(up.x1, up.x2);  // at column 0, from the last row down to the first
    for (const LineCall& line : sink.lines) {
        EXPECT_GE(line.x1, 0);
        EXPECT_LE(line.x1, 100);
        EXPECT_GE(line.x2, 0);
        EXPECT_LE(line.x2, 100);
    }
}

TEST(Engine, KeptHeightsRedrawAsAFreshPlot) {
    const FunctionRows rows(mandelbrotCount);
    const SampledSurface surface{&rows, mandelbrotScene.xRange, mandelbrotScene.yRange};
    const KeptMesh mesh = keepSampled(surface);
    for (double azimuth : {0.0, 95.0, 230.0}) {
        const ViewTransform view = makeView(80.0, 190.0, azimuth, 1314.15);
        RecordingSink fresh, kept;
        plotSampled(surface, view, kScreen, fresh);
        plotKept(mesh, view, kScreen, kept);
        expectSameLines(fresh.lines, kept.lines);
    }
}
}  // namespace
