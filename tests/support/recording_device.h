// A graphics device for tests: records every drawLine call, in order, and nothing else happens.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "device/graphics_device.h"

struct LineCall {
    int16_t color;
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
};

bool operator==(const LineCall& a, const LineCall& b);
inline bool operator!=(const LineCall& a, const LineCall& b) {
    return !(a == b);
}
std::ostream& operator<<(std::ostream& out, const LineCall& line);

class RecordingDevice final : public GraphicsDevice {
public:
    // Each line, with its place in the shared call sequence (see callSequence()).
    std::vector<LineCall> lines;
    std::vector<long> lineSequence;
    // Calls of the other four operations, which the plotter must never make.
    int otherCalls = 0;

    void open() override { ++otherCalls; }
    void drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    int16_t maxX() override { return ++otherCalls, 639; }
    int16_t maxY() override { return ++otherCalls, 479; }
    int16_t maxColor() override { return ++otherCalls, 15; }
};

// A counter shared by the recorders of this thread, so that a test can tell whether a surface
// call came before or after a line.
long nextCallSequence();
