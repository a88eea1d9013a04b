// The engine's segments drawn into a canvas, later segments over earlier ones.
#pragma once

#include <cstdint>

#include "plot/engine.h"
#include "raster/canvas.h"

// Draws every segment with the raster's line rule in its colour's low bits (`colorMask`: 0x0F
// for the 16 screen colours, 0xFF for 256), exactly as drawing them one by one in order would.
class CanvasSink final : public SegmentSink {
public:
    CanvasSink(Canvas& canvas, uint8_t colorMask, const EngineOptions& options = {})
        : canvas_(canvas), colorMask_(colorMask), options_(options) {}

    void draw(const Segment* segments, size_t count) override;

private:
    Canvas& canvas_;
    uint8_t colorMask_;
    EngineOptions options_;
};
