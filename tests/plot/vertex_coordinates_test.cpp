// Matrices that say where each vertex stands: uniform coordinates written out give the uniform
// plot byte for byte, a polar grid draws where each vertex projects, and coordinates that are not
// finite leave holes as heights that are not finite do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/engine.h"
#include "plot/surface_plot.h"
#include "tests/plot/engine_checks.h"

namespace {
constexpr int kThreadCounts[] = {1, 2, 7, 15};
constexpr PlotLimits kScreen{639, 479, 15};
constexpr double kPi = 3.14159265358979323846;

// Every way of drawing a matrix gives the expected plot, at every thread count.
void expectEveryWay(const Plotted& expected, const HeightMatrix& matrix,
                    const ViewTransform& view) {
    for (int threads : kThreadCounts) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        for (const bool kept : {false, true}) {
            expectSamePlot(expected, matrixPlot(matrix, kept, view, kScreen, threads));
        }
    }
}

// The uniform placement as the matrix's documentation states it.
double placed(double first, double last, int index, int count) {
    if (count < 2) return first;
    return (first * (count - 1 - index) + last * index) / (count - 1);
}

TEST(VertexCoordinates, UniformCoordinatesWrittenOutPlotAsTheUniformMatrix) {
    const ViewTransform view = makeView(50.0, 20.0, 130.0, 30.0);
    const struct { int columns, rows; } sizes[] = {{3, 2}, {700, 60}, {40, 900}};
    for (const auto& size : sizes) {
        const HeightMatrix uniform = holedMatrix(size.columns, size.rows);
        const Plotted expected = matrixPlot(uniform, false, view, kScreen, 1);
        ASSERT_TRUE(expected.drawn);
        std::vector<double> xs, ys;
        for (int k = 0; k < size.rows; ++k) {
            for (int j = 0; j < size.columns; ++j) {
                xs.push_back(placed(uniform.xFirst, uniform.xLast, j, size.columns));
                ys.push_back(placed(uniform.yFirst, uniform.yLast, k, size.rows));
            }
        }
        for (const bool giveX : {false, true}) {
            for (const bool giveY : {false, true}) {
                SCOPED_TRACE(testing::Message() << size.columns << " x " << size.rows
                                                << ", x given " << giveX << ", y given " << giveY);
                HeightMatrix given = uniform;
                if (giveX) given.vertexX = xs;
                if (giveY) given.vertexY = ys;
                // The bounds must not be read for a given axis.
                if (giveX) given.xFirst = given.xLast = 1e300;
                if (giveY) given.yFirst = given.yLast = -1e300;
                expectEveryWay(expected, given, view);
            }
        }
    }
}

// A polar grid: column j at angle j * 2pi / columns, row k at radius 0.5 + k * 0.01. Neither x
// nor y of a row or column is constant.
HeightMatrix polarGrid(int columns, int rows) {
    HeightMatrix m;
    m.columns = columns;
    m.rows = rows;
    for (int k = 0; k < rows; ++k) {
        for (int j = 0; j < columns; ++j) {
            const double angle = j * 2.0 * kPi / columns;
            const double radius = 0.5 + k * 0.01;
            m.vertexX.push_back(radius * std::cos(angle));
            m.vertexY.push_back(radius * std::sin(angle));
            m.heights.push_back(std::sin(3.0 * angle) * radius);
        }
    }
    return m;
}

// Each vertex projected and mapped where it stands, the box over all of them in drawing order;
// rows from the last to the first, each joined to the row drawn before it.
Plotted projectedVertexByVertex(const HeightMatrix& m, const ViewTransform& view) {
    const auto vertex = [&](int k, int j) {
        const auto i = static_cast<size_t>(k * m.columns + j);
        return projectPoint(view, Point3{m.vertexX[i], m.vertexY[i], m.heights[i]});
    };
    BoundingBox box;
    for (int k = m.rows - 1; k >= 0; --k) {
        for (int j = 0; j < m.columns; ++j) includePoint(box, vertex(k, j));
    }
    Plotted out;
    out.drawn = fitToScreen(box, kScreen.maxX, kScreen.maxY, kScreen.maxColor) != 0;
    if (!out.drawn) return out;
    const auto segment = [&](int k1, int j1, int k2, int j2) {
        int16_t x1, y1, c1, x2, y2, c2;
        toScreen(box, vertex(k1, j1), x1, y1, c1);
        toScreen(box, vertex(k2, j2), x2, y2, c2);
        out.lines.push_back({std::min(c1, c2), x1, y1, x2, y2});
    };
    for (int k = m.rows - 1; k >= 0; --k) {
        const bool above = k + 1 < m.rows;
        if (above) segment(k + 1, 0, k, 0);
        for (int j = 1; j < m.columns; ++j) {
            segment(k, j - 1, k, j);
            if (above) segment(k + 1, j, k, j);
        }
    }
    return out;
}

TEST(VertexCoordinates, APolarGridDrawsWhereEachVertexProjects) {
    const ViewTransform view = makeView(60.0, 0.0, 30.0, 12.0);
    // Small, and larger than one task's columns and one block's rows.
    for (const int columns : {5, 300}) {
        const int rows = columns == 5 ? 4 : 200;
        SCOPED_TRACE(testing::Message() << columns << " x " << rows);
        const HeightMatrix grid = polarGrid(columns, rows);
        const Plotted expected = projectedVertexByVertex(grid, view);
        ASSERT_TRUE(expected.drawn);
        ASSERT_EQ(expected.lines.size(),
                  static_cast<size_t>(rows * (columns - 1) + (rows - 1) * columns));
        expectEveryWay(expected, grid, view);
    }
}

TEST(VertexCoordinates, CoordinatesThatAreNotFiniteAreHoles) {
    const ViewTransform view = makeView(60.0, 0.0, 30.0, 12.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const HeightMatrix grid = polarGrid(300, 200);
    // The same vertices, once with their heights made holes and once their x or y.
    const size_t vertices[] = {0, 299, 300 * 57 + 128, 300 * 199 + 5};
    const double bad[] = {nan, inf, -inf, nan};
    HeightMatrix holedHeights = grid, holedCoordinates = grid;
    for (size_t n = 0; n < 4; ++n) {
        holedHeights.heights[vertices[n]] = nan;
        (n % 2 == 0 ? holedCoordinates.vertexX : holedCoordinates.vertexY)[vertices[n]] = bad[n];
    }
    const Plotted expected = matrixPlot(holedHeights, false, view, kScreen, 1);
    ASSERT_TRUE(expected.drawn);
    ASSERT_LT(expected.lines.size(), projectedVertexByVertex(grid, view).lines.size());
    expectEveryWay(expected, holedCoordinates, view);
}

TEST(VertexCoordinates, RefusesFewerCoordinatesThanVertices) {
    for (const bool shortX : {false, true}) {
        HeightMatrix grid = polarGrid(6, 5);
        (shortX ? grid.vertexX : grid.vertexY).pop_back();
        RecordingSink sink;
        EXPECT_FALSE(plotMatrix(grid, makeView(60.0, 0.0, 30.0, 12.0), kScreen, sink));
        EXPECT_TRUE(sink.lines.empty());
        EXPECT_TRUE(keepMatrix(grid).drawnRows.empty());
    }
}
}  // namespace
