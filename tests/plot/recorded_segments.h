// The engine's segments recorded as line calls, and the checks that two plots are the same
// segment for segment, shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "plot/engine.h"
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
