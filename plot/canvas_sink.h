// The engine's segments drawn into a canvas, later segments over earlier ones.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "plot/engine.h"
#include "raster/canvas.h"

// Draws every segment with the raster's line rule in its colour's low bits (`colorMask`: 0x0F
// for the 16 screen colours, 0xFF for 256), exactly as drawing them one by one in order would.
class CanvasSink final : public SegmentSink {
public:
    CanvasSink(Canvas& canvas, uint8_t colorMask, const EngineOptions& options = {});

    // Draws the batch before it returns; a large one by bands of the canvas on the engine's
    // threads (options.threads), with the same pixels as one segment after another.
    void draw(const Segment* segments, size_t count) override;

private:
    void drawBanded(const Segment* segments, size_t count, int bands, int threads);

    Canvas& canvas_;
    uint8_t colorMask_;
    EngineOptions options_;
    // The first and last row of each run of segments of a batch, kept between batches.
    std::vector<std::pair<int16_t, int16_t>> runRows_;
    // Segments that start in each canvas row, a set a thread, and the first row of each band.
    std::vector<uint32_t> rowCounts_;
    std::vector<int> bandTops_;
};
