// The engine's segments recorded as line calls, the checks that two plots are the same segment
// for segment, and heights with holes, shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "plot/engine.h"
#include "scene/surfaces.h"
#include "tests/support/recording_device.h"

class RecordingSink final : public SegmentSink {
public:
    std::vector<LineCall> lines;
    void draw(const Segment* s, size_t n) override {
        for (size_t i = 0; i < n; ++i)
            lines.push_back({s[i].color, s[i].x1, s[i].y1, s[i].x2, s[i].y2});
    }
};

struct Plotted {
    bool drawn = false;
    std::vector<LineCall> lines;
};

// A matrix plotted by the engine on `threads` threads: from the matrix itself, or from the mesh
// kept of it.
inline Plotted matrixPlot(const HeightMatrix& matrix, bool kept, const ViewTransform& view,
                          PlotLimits limits, int threads) {
    RecordingSink sink;
    EngineOptions options;
    options.threads = threads;
    Plotted out;
    out.drawn = kept ? plotKept(keepMatrix(matrix), view, limits, sink, options)
                     : plotMatrix(matrix, view, limits, sink, options);
    out.lines = sink.lines;
    return out;
}

inline void expectSameLines(const std::vector<LineCall>& expected,
                            const std::vector<LineCall>& actual) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "segment " << i;
    }
}

inline void expectSamePlot(const Plotted& expected, const Plotted& actual) {
    EXPECT_EQ(actual.drawn, expected.drawn);
    expectSameLines(expected.lines, actual.lines);
}

// Heights of a sine with holes (NaN and both infinities) scattered by a hash of the position,
// whole rows of them included, and the extreme column next to a hole.
inline double scatteredHoles(double x, double y) {
    uint64_t bits[2];
    std::memcpy(&bits[0], &x, sizeof x);
    std::memcpy(&bits[1], &y, sizeof y);
    const uint64_t h = (bits[0] * 0x9E3779B97F4A7C15ull) ^ (bits[1] * 0xC2B2AE3D27D4EB4Full);
    const double inf = std::numeric_limits<double>::infinity();
    if (std::fabs(y - 0.4) < 0.004) return inf;  // a row of holes
    switch ((h >> 29) % 23) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return inf;
        case 2:
            return -inf;
        default:
            return sinCos(x, y);
    }
}

// A matrix of those heights, placed between bounds that run up in x and down in y.
inline HeightMatrix holedMatrix(int columns, int rows) {
    HeightMatrix m;
    m.columns = columns;
    m.rows = rows;
    m.xFirst = -2.0;
    m.xLast = 2.5;
    m.yFirst = 1.5;
    m.yLast = -1.0;
    for (int k = 0; k < rows; ++k) {
        for (int j = 0; j < columns; ++j) {
            m.heights.push_back(scatteredHoles(j * 0.37 - 1.0, k * 0.29 - 1.0));
        }
    }
    return m;
}
