// The engine's segments drawn into a canvas, later segments over earlier ones.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "plot/engine.h"
#include "raster/canvas.h"

// Draws every segment with the raster's line rule in its colour's low bits (`colorMask`: 0x0F
// for the 16 screen colours, 0xFF for 256), exactly as drawing them one by one in order would.
class CanvasSink final : public SegmentSink {
public:
    CanvasSink(Canvas& canvas, uint8_t colorMask, const EngineOptions& options = {});

    // Draws the batch before it returns; a large one in stretches on the engine's threads
    // (options.threads), with the same pixels as one segment after another.
    void draw(const Segment* segments, size_t count) override;

private:
    void drawLayered(const Segment* segments, size_t count, int layers);

    Canvas& canvas_;
    uint8_t colorMask_;
    EngineOptions options_;
    // Kept between batches: a layer a stretch, each a plane of colours and a plane of the batch
    // number (its low bits) that last wrote each pixel, and that number.
    int layerCount_ = 0;
    size_t layerPixels_ = 0;
    // Taken zeroed from the system, so that the pages are first touched by the threads that
    // draw into them rather than all cleared on the calling thread.
    struct Release {
        void operator()(uint8_t* planes) const { std::free(planes); }
    };
    std::unique_ptr<uint8_t[], Release> colors_;
    std::unique_ptr<uint8_t[], Release> stamps_;
    uint8_t stamp_ = 0;
    std::vector<std::pair<int, int>> layerRows_;  // the rows each layer wrote, at most
};
