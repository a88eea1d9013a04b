// The engine against the exact passes: the same segments in the same order for the scenes and
// for random views and grids, kept or streamed, at every thread count; holes and matrices
// against a plain one-thread form of the engine's rules.
#include "plot/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "plot/engine_blocks.h"
#include "plot/passes.h"
#include "scene/scenes.h"
#include "scene/surfaces.h"
#include "surface/function_surface.h"
#include "tests/plot/engine_checks.h"
#include "tests/support/recording_device.h"

namespace {
constexpr int kThreadCounts[] = {1, 2, 3, 7, 15};
constexpr PlotLimits kScreen{639, 479, 15};

Plotted exactPlot(SurfaceFunction f, AxisRange xRange, AxisRange yRange, const ViewTransform& view,
                  PlotLimits limits) {
    SurfacePlot plot{xRange, yRange, view, BoundingBox{}, f};
    RecordingDevice device;
    Plotted out;
    out.drawn = measureSurface(plot, limits.maxX, limits.maxY, limits.maxColor) != 0;
    if (out.drawn) drawSurface(plot, device);
    out.lines = device.lines;
    return out;
}

// Kept, whatever the size of the grid, or streamed even when small.
EngineOptions optionsFor(int threads, bool streamed) {
    EngineOptions options;
    options.threads = threads;
    options.keptPoints = streamed ? 0 : std::numeric_limits<size_t>::max();
    return options;
}

Plotted enginePlot(const RowSurface& rows, AxisRange xRange, AxisRange yRange,
                   const ViewTransform& view, PlotLimits limits, const EngineOptions& options) {
    RecordingSink sink;
    Plotted out;
    out.drawn = plotSampled({&rows, xRange, yRange}, view, limits, sink, options);
    out.lines = sink.lines;
    return out;
}

ViewTransform viewOf(const SceneDefinition& scene) {
    return makeView(scene.elevation, scene.roll, scene.azimuth, scene.distance);
}

// Every way of running the engine on a sampled surface gives the exact passes' segments.
void expectAsThePasses(SurfaceFunction f, AxisRange xRange, AxisRange yRange,
                       const ViewTransform& view, PlotLimits limits) {
    const Plotted exact = exactPlot(f, xRange, yRange, view, limits);
    const FunctionSurface rows(f);
    for (int threads : kThreadCounts) {
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, streamed " << streamed);
            expectSamePlot(exact, enginePlot(rows, xRange, yRange, view, limits,
                                             optionsFor(threads, streamed)));
        }
    }
}

// The rows whose y + step differs from the row drawn before, where the walk needs a row of its
// own above them.
size_t rowsWithTheirOwnAbove(const SampledSurface& surface) {
    const KeptMesh mesh = keepSampled(surface, optionsFor(1, false));
    return mesh.vertexRows.size() - mesh.drawnRows.size();
}

TEST(Engine, DrawsTheScenesAsThePassesDo) {
    for (const SceneDefinition* scene : {&sineCosineScene, &normalProductScene, &mandelbrotScene}) {
        expectAsThePasses(scene->surface, scene->xRange, scene->yRange, viewOf(*scene), kScreen);
    }
}

TEST(Engine, DrawsRandomViewsAndGridsAsThePassesDo) {
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> angle(-400.0, 400.0), bound(-3.0, 3.0), step(0.01, 0.4);
    const SurfaceFunction surfaces[] = {sinCos, normalProduct, mandelbrotCount};
    for (int round = 0; round < 40; ++round) {
        const ViewTransform view =
            makeView(angle(random), angle(random), angle(random), 20.0 + std::fabs(angle(random)));
        const double x0 = bound(random), y0 = bound(random);
        const AxisRange xRange{x0, x0 + std::fabs(bound(random)) + 0.01, step(random)};
        const AxisRange yRange{y0, y0 + std::fabs(bound(random)) + 0.01, step(random)};
        const PlotLimits limits{static_cast<int16_t>(15 + round * 97),
                                static_cast<int16_t>(15 + round * 61), 255};
        const FunctionSurface rows(surfaces[round % 3]);
        const int threads = kThreadCounts[round % 5];
        SCOPED_TRACE(testing::Message() << "round " << round);
        expectSamePlot(
            exactPlot(surfaces[round % 3], xRange, yRange, view, limits),
            enginePlot(rows, xRange, yRange, view, limits, optionsFor(threads, round % 2 == 1)));
    }
}

// More columns than one task takes and more rows than one block holds, with rows whose y + step
// is not the previous row's y (besides the first row).
TEST(Engine, StreamsLargeGridsInBlocksAsThePassesDo) {
    const AxisRange xRange{-3.5, 3.5, 0.01};
    const AxisRange yRange{-1.3, 1.3, 0.01};
    const FunctionSurface rows(sinCos);
    ASSERT_GT(rowsWithTheirOwnAbove({&rows, xRange, yRange}), 2u);
    expectAsThePasses(sinCos, xRange, yRange, makeView(35.0, 200.0, 25.0, 60.0), kScreen);
}

// Whole numbers from 0 to 255 in some stretches of a row and not in others: zeros of both signs,
// 255 and 256, fractions and negative numbers, so that a row keeps some of its chunks a byte a
// height and some in full.
double wholeAndOther(double x, double y) {
    const double whole = std::floor((x + 3.0) * 40.0);  // 0 to 240
    if (y > 0.5) return whole + 0.25;
    if (x < -2.0) return whole < 20.0 ? -0.0 : 0.0;
    if (x > 2.0) return y > 0.0 ? 255.0 + whole : -whole;
    return whole + (x > 1.9 ? 15.0 : 0.0);
}

TEST(Engine, KeepsWholeNumberHeightsAsThePassesDo) {
    expectAsThePasses(wholeAndOther, {-3.0, 3.0, 0.01}, {-1.0, 1.0, 0.02},
                      makeView(30.0, 120.0, 40.0, 25.0), kScreen);
    expectAsThePasses(wholeAndOther, {-3.0, 3.0, 0.01}, {-1.0, 1.0, 0.02},
                      makeView(60.0, 10.0, 200.0, 80.0), {319, 199, 255});
}

// Drawn in a box the caller chose (the exact passes' own, here), kept or streamed.
TEST(Engine, DrawsInAGivenBoxAsThePassesDo) {
    for (const SceneDefinition* scene : {&sineCosineScene, &mandelbrotScene}) {
        const ViewTransform view = viewOf(*scene);
        SurfacePlot plot{scene->xRange, scene->yRange, view, BoundingBox{}, scene->surface};
        ASSERT_NE(measureSurface(plot, 639, 479, 15), 0);
        RecordingDevice device;
        drawSurface(plot, device);
        const FunctionSurface rows(scene->surface);
        for (int threads : kThreadCounts) {
            for (bool streamed : {false, true}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, streamed " << streamed);
                RecordingSink sink;
                EXPECT_TRUE(drawSampled({&rows, scene->xRange, scene->yRange}, view, plot.box, sink,
                                        optionsFor(threads, streamed)));
                expectSameLines(device.lines, sink.lines);
            }
        }
    }
}

// Counts the points it is asked for; the heights are those of scene c.
class CountingRows final : public RowSurface {
public:
    mutable std::atomic<size_t> points{0};
    void evaluateRow(const double* xs, size_t count, double y, double* heights) const override {
        points.fetch_add(count);
        for (size_t i = 0; i < count; ++i) heights[i] = mandelbrotCount(xs[i], y);
    }
};

// Kept, every vertex is evaluated once; streamed, the measuring pass evaluates each measured
// point once and the drawing pass each point it draws once: about 2 calls a grid point, where
// the passes make 4.
TEST(Engine, EvaluatesEveryDistinctPointOncePerPass) {
    const AxisRange& xRange = mandelbrotScene.xRange;
    const AxisRange& yRange = mandelbrotScene.yRange;
    const CountingRows probe;
    const KeptMesh mesh = keepSampled({&probe, xRange, yRange}, optionsFor(1, false));
    const size_t columns = mesh.xs.size();  // 321 measured, and one past the last
    const size_t rows = mesh.drawnRows.size();
    const size_t ownAbove = mesh.vertexRows.size() - rows;
    ASSERT_EQ(columns, 322u);
    ASSERT_EQ(rows, 321u);
    EXPECT_EQ(probe.points.load(), columns * mesh.vertexRows.size());
    for (int threads : {1, 7}) {
        RecordingSink kept, streamed;
        const CountingRows keptRows, streamedRows;
        plotSampled({&keptRows, xRange, yRange}, viewOf(mandelbrotScene), kScreen, kept,
                    optionsFor(threads, false));
        plotSampled({&streamedRows, xRange, yRange}, viewOf(mandelbrotScene), kScreen, streamed,
                    optionsFor(threads, true));
        EXPECT_EQ(keptRows.points.load(), columns * mesh.vertexRows.size());
        // The rows above that are no row's own need no point at the first column.
        EXPECT_EQ(streamedRows.points.load(),
                  (columns - 1) * rows + columns * rows + (columns - 1) * ownAbove);
        expectSameLines(kept.lines, streamed.lines);
    }
}

TEST(Engine, DrawsTinyAndEmptyGridsAsThePassesDo) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        AxisRange xRange, yRange;
    } grids[] = {
        {"one column", {0.0, 0.5, 1.0}, {-1.0, 1.0, 0.1}},
        {"one row", {-1.0, 1.0, 0.1}, {0.0, 0.5, 1.0}},
        {"one point", {0.0, 0.5, 1.0}, {0.0, 0.5, 1.0}},
        {"two by two", {0.0, 1.5, 1.0}, {0.0, 1.5, 1.0}},
        {"no columns", {1.0, 1.0, 0.1}, {-1.0, 1.0, 0.1}},
        {"no rows", {-1.0, 1.0, 0.1}, {1.0, -1.0, 0.1}},
        {"NaN bound", {nan, 1.0, 0.1}, {-1.0, 1.0, 0.1}},
        {"zero step", {-1.0, 1.0, 0.0}, {-1.0, 1.0, 0.1}},
        {"step too small to move", {-1.0, 1.0, 1e-300}, {-1.0, 1.0, 0.1}},
    };
    for (const auto& grid : grids) {
        SCOPED_TRACE(grid.name);
        expectAsThePasses(sinCos, grid.xRange, grid.yRange, makeView(30.0, 10.0, 20.0, 50.0),
                          kScreen);
    }
}

// Depth 0 at the column x = 0, so that projected coordinates there are infinite or NaN, which
// includePoint treats in its own way.
TEST(Engine, MeasuresNaNProjectionsAsThePassesDo) {
    ViewTransform view{};
    const double matrix[9] = {0.2, 1.0, 0.1, 1.0, 0.0, 0.0, 0.1, 0.3, 1.0};
    std::memcpy(view.matrix, matrix, sizeof matrix);
    view.distance = 1.0;
    const AxisRange range{-1.0, 1.0, 0.25};
    expectAsThePasses(sinCos, range, range, view, kScreen);
    expectAsThePasses(sinCos, {-1.0, 1.0, 0.0625}, {-3.0, 3.0, 0.03125}, view, kScreen);
}

TEST(Engine, RefusesWhatThePassesRefuse) {
    const FunctionSurface rows(sinCos);
    for (int threads : kThreadCounts) {
        const EngineOptions options = optionsFor(threads, threads % 2 == 0);
        // One column and one row: a zero X extent.
        EXPECT_FALSE(enginePlot(rows, {0.0, 0.5, 1.0}, {0.0, 0.5, 1.0}, viewOf(sineCosineScene),
                                kScreen, options)
                         .drawn);
        AxisRange endless = sineCosineScene.xRange;
        endless.step = 0.0;
        EXPECT_FALSE(enginePlot(rows, endless, sineCosineScene.yRange, viewOf(sineCosineScene),
                                kScreen, options)
                         .drawn);
    }
}

// The engine's rules for kept heights written plainly, one thread, every vertex mapped where it
// is used: the reference for holes and matrices, where the passes have nothing to say.
struct ScreenVertex {
    int16_t x, y, color;
    bool hole;
};
Point3 keptVertex(const KeptMesh& mesh, const VertexRow& row, size_t i) {
    return {row.xs.empty() ? mesh.xs[i] : row.xs[i], row.ys.empty() ? row.y : row.ys[i],
            row.heights[i]};
}
// A hole where the height is not finite, or a coordinate the row gives is not.
bool isKeptHole(const VertexRow& row, const Point3& p) {
    const bool given = !row.xs.empty() || !row.ys.empty();
    return !std::isfinite(p.z) || (given && (!std::isfinite(p.x) || !std::isfinite(p.y)));
}
Plotted plainKept(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits) {
    BoundingBox box;
    for (const DrawnRow& drawn : mesh.drawnRows) {
        const VertexRow& row = mesh.vertexRows[drawn.own];
        for (size_t i = 0; i < mesh.measuredColumns; ++i) {
            const Point3 p = keptVertex(mesh, row, i);
            if (!isKeptHole(row, p)) includePoint(box, projectPoint(view, p));
        }
    }
    Plotted out;
    out.drawn = fitToScreen(box, limits.maxX, limits.maxY, limits.maxColor) != 0;
    if (!out.drawn) return out;
    auto vertex = [&](size_t row, size_t i) {
        const VertexRow& r = mesh.vertexRows[row];
        const Point3 p = keptVertex(mesh, r, i);
        ScreenVertex v{0, 0, 0, isKeptHole(r, p)};
        if (!v.hole) toScreen(box, projectPoint(view, p), v.x, v.y, v.color);
        return v;
    };
    auto add = [&](const ScreenVertex& a, const ScreenVertex& b) {
        if (!a.hole && !b.hole)
            out.lines.push_back({std::min(a.color, b.color), a.x, a.y, b.x, b.y});
    };
    for (const DrawnRow& drawn : mesh.drawnRows) {
        const bool hasAbove = drawn.above >= 0;
        const auto above = static_cast<size_t>(drawn.above);
        if (mesh.leadingColumn && hasAbove) add(vertex(above, 0), vertex(drawn.own, 0));
        for (size_t i = 0; i + 1 < mesh.xs.size(); ++i) {
            add(vertex(drawn.own, i), vertex(drawn.own, i + 1));
            if (hasAbove) add(vertex(above, i + 1), vertex(drawn.own, i + 1));
        }
    }
    return out;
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
    for (int threads : kThreadCounts) {
        for (bool streamed : {false, true}) {
            const EngineOptions options = optionsFor(threads, streamed);
            RecordingSink all, withHole;
            ASSERT_TRUE(plotSampled({&whole, range, range}, view, kScreen, all, options));
            ASSERT_TRUE(plotSampled({&holed, range, range}, view, kScreen, withHole, options));
            // The origin is P1 of cell 3 in row 4 (its row and column segments), P0 of cell 4
            // (its row segment) and P2 of cell 3 in row 5 (its column segment).
            std::vector<LineCall> expected;
            for (size_t i = 0; i < all.lines.size(); ++i) {
                if (i != 4 * 16 + 6 && i != 4 * 16 + 7 && i != 4 * 16 + 8 && i != 5 * 16 + 7) {
                    expected.push_back(all.lines[i]);
                }
            }
            ASSERT_EQ(all.lines.size(), 8u * 16u);
            expectSameLines(expected, withHole.lines);
        }
    }
}

TEST(Engine, LeavesOutScatteredHolesKeptOrStreamed) {
    const FunctionSurface rows(scatteredHoles);
    const SampledSurface surface{&rows, {-3.0, 3.0, 0.01}, {-1.2, 1.2, 0.01}};
    const ViewTransform view = makeView(40.0, 170.0, 300.0, 40.0);
    const Plotted expected = plainKept(keepSampled(surface, optionsFor(1, false)), view, kScreen);
    ASSERT_TRUE(expected.drawn);
    for (int threads : kThreadCounts) {
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, streamed " << streamed);
            expectSamePlot(expected, enginePlot(rows, surface.xRange, surface.yRange, view, kScreen,
                                                optionsFor(threads, streamed)));
        }
    }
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

TEST(Engine, DrawsMatricesAsTheirKeptMeshAtEveryThreadCount) {
    const ViewTransform view = makeView(50.0, 20.0, 130.0, 30.0);
    const struct {
        int columns, rows;
    } sizes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {700, 60}, {40, 900}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.columns << " x " << size.rows);
        const HeightMatrix matrix = holedMatrix(size.columns, size.rows);
        const Plotted expected = plainKept(keepMatrix(matrix), view, kScreen);
        for (int threads : kThreadCounts) {
            expectSamePlot(expected, matrixPlot(matrix, false, view, kScreen, threads));
        }
    }
}

TEST(Engine, RefusesAMatrixShorterThanItsVertices) {
    HeightMatrix matrix = holedMatrix(4, 4);
    matrix.heights.pop_back();
    RecordingSink sink;
    EXPECT_FALSE(plotMatrix(matrix, makeView(50.0, 20.0, 130.0, 30.0), kScreen, sink));
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_TRUE(keepMatrix(matrix).drawnRows.empty());
}

TEST(Engine, KeptHeightsRedrawAsAFreshPlot) {
    const FunctionSurface rows(mandelbrotCount);
    const SampledSurface surface{&rows, mandelbrotScene.xRange, mandelbrotScene.yRange};
    const KeptMesh mesh = keepSampled(surface, optionsFor(7, false));
    for (double azimuth : {0.0, 95.0, 230.0}) {
        const ViewTransform view = makeView(80.0, 190.0, azimuth, 1314.15);
        const Plotted fresh =
            exactPlot(mandelbrotCount, surface.xRange, surface.yRange, view, kScreen);
        for (int threads : kThreadCounts) {
            RecordingSink kept;
            EngineOptions options;
            options.threads = threads;
            EXPECT_TRUE(plotKept(mesh, view, kScreen, kept, options));
            expectSameLines(fresh.lines, kept.lines);
        }
    }
}

// A sink that plots another surface each time it is handed a batch: the engine's working room
// and threads must serve the inner plot without disturbing the outer one.
class PlottingSink final : public SegmentSink {
public:
    RecordingSink outer;
    RecordingSink inner;
    void draw(const Segment* s, size_t n) override {
        outer.draw(s, n);
        const FunctionSurface rows(sinCos);
        inner.lines.clear();
        plotSampled({&rows, sineCosineScene.xRange, sineCosineScene.yRange},
                    viewOf(sineCosineScene), kScreen, inner, optionsFor(7, true));
    }
};

TEST(Engine, PlotsAgainFromInsideASink) {
    const Plotted innerExpected = exactPlot(sinCos, sineCosineScene.xRange, sineCosineScene.yRange,
                                            viewOf(sineCosineScene), kScreen);
    for (bool streamed : {false, true}) {
        const FunctionSurface rows(mandelbrotCount);
        PlottingSink sink;
        EXPECT_TRUE(plotSampled({&rows, mandelbrotScene.xRange, mandelbrotScene.yRange},
                                viewOf(mandelbrotScene), kScreen, sink, optionsFor(7, streamed)));
        const Plotted outerExpected =
            exactPlot(mandelbrotCount, mandelbrotScene.xRange, mandelbrotScene.yRange,
                      viewOf(mandelbrotScene), kScreen);
        expectSameLines(outerExpected.lines, sink.outer.lines);
        expectSameLines(innerExpected.lines, sink.inner.lines);
    }
}

// A source of given heights, to compare the merged box with one built point by point.
class GivenRows final : public MeshSource {
public:
    GivenRows(std::vector<double> xs, std::vector<std::vector<double>> rows)
        : xs_(std::move(xs)), rows_(std::move(rows)) {}
    size_t columns() const override { return xs_.size(); }
    size_t measuredColumns() const override { return xs_.size(); }
    bool leadingColumn() const override { return false; }
    void restart() override { next_ = 0; }
    size_t nextRows(BlockRow* rows, size_t most) override {
        size_t n = 0;
        for (; n < most && next_ < rows_.size(); ++n, ++next_) {
            rows[n] = {{static_cast<double>(next_), next_}, {0.0, 0}, false, false};
        }
        return n;
    }
    const double* heights(const RowHandle& row, size_t begin, size_t, double*) const override {
        return rows_[row.index].data() + begin;
    }
    RowPlace place(const RowHandle& row) const override {
        return {xs_.data(), nullptr, row.y, false};
    }

private:
    std::vector<double> xs_;
    std::vector<std::vector<double>> rows_;
    size_t next_ = 0;
};

// Ties between +0 and -0 decide which survives as the bound; a maximum survives only when
// strictly greater and a minimum is replaced on equality, which merging stretches must keep.
TEST(Engine, MergesBoxesAsIncludingPointByPoint) {
    std::mt19937_64 random(99);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Heights whose lowest, then whose highest, value is a zero of either sign (a rare one too,
    // so that the last zero of a stretch lies anywhere in it), and heights of many ties without
    // -0, which whole stretches compare four columns at a time.
    // Without NaN heights and with depths all positive (plain), no point is a hole or NaN, and
    // whole stretches are compared at once.
    const std::vector<double> valueSets[] = {{0.0, -0.0, 1.0, 0.5, nan},
                                             {0.0, -0.0, -1.0, nan},
                                             {0.0, -0.0, 1.0, 0.5},
                                             {0.0, -0.0, -1.0},
                                             {0.0, -0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0},
                                             {0.0, 1.0, 0.5, -1.0}};
    for (const std::vector<double>& values : valueSets) {
        const bool plain =
            std::none_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
        // The last stretch of the last row decides a tie: meshes of a few rows give it many
        // chances to fall anywhere among a stretch's columns.
        for (const auto& [columns, rowCount] : {std::pair<size_t, size_t>{3, 60},
                                                {1500, 60},
                                                {1500, 1},
                                                {1500, 2},
                                                {1500, 3},
                                                {1500, 5},
                                                {1500, 8},
                                                {1500, 13}}) {
            std::vector<double> xs;
            for (size_t i = 0; i < columns; ++i) {
                xs.push_back(static_cast<double>(i % 7) - (plain ? -1.0 : 3.0));
            }
            std::vector<std::vector<double>> rows(rowCount, std::vector<double>(columns));
            for (auto& row : rows) {
                for (double& z : row) z = values[random() % values.size()];
            }
            // A view with its depth along x, which is 0 in every seventh column unless plain: NaN
            // and infinite coordinates there, in the midst of every row.
            ViewTransform view{};
            const double matrix[9] = {0.0, 1.0, 0.5, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
            std::memcpy(view.matrix, matrix, sizeof matrix);
            view.distance = 1.0;
            BoundingBox expected;
            for (size_t r = 0; r < rows.size(); ++r) {
                for (size_t i = 0; i < columns; ++i) {
                    if (!std::isfinite(rows[r][i])) continue;
                    includePoint(expected, projectPoint(view, Point3{xs[i], static_cast<double>(r),
                                                                     rows[r][i]}));
                }
            }
            GivenRows source(xs, rows);
            for (int threads : kThreadCounts) {
                const BoundingBox box = measureMesh(source, view, threads);
                const double got[6] = {box.xMax, box.xMin, box.yMax, box.yMin, box.zMax, box.zMin};
                const double want[6] = {expected.xMax, expected.xMin, expected.yMax,
                                        expected.yMin, expected.zMax, expected.zMin};
                EXPECT_EQ(std::memcmp(got, want, sizeof got), 0)
                    << columns << " columns, " << threads << " threads";
            }
        }
    }
}
}  // namespace
