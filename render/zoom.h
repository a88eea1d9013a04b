// A picture zoomed about its centre: the plot is fitted to limits `zoom` times as large and
// shifted back by whole pixels, so the picture is an exact crop (or, below 1, an inset) of the
// plot fitted to the larger limits.
#pragma once

#include <cstdint>
#include <vector>

#include "device/graphics_device.h"
#include "plot/engine.h"

// The zooms --zoom accepts; a zoom must also keep the enlarged limits within 16-bit pixels.
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 100.0;

struct Zoom {
    PlotLimits limits;  // handed to the fit
    int shiftX = 0;     // subtracted from every pixel column and row the fit gives
    int shiftY = 0;
};

// The limits round(zoom * maxX) and round(zoom * maxY) (at least 1) and half the growth as the
// shift; false when a limit would leave the 16-bit pixel range.
bool zoomLimits(PlotLimits limits, double zoom, Zoom& result);

// The largest zoom that zoomLimits takes for these limits, at most kMaxZoom.
double largestZoom(PlotLimits limits);

// Shifts every segment by the zoom's shift before handing it on.
class ZoomedSink final : public SegmentSink {
public:
    ZoomedSink(SegmentSink& next, const Zoom& zoom) : next_(next), zoom_(zoom) {}
    void draw(const Segment* segments, size_t count) override;

private:
    SegmentSink& next_;
    Zoom zoom_;
    std::vector<Segment> buffer_;
};

// The same for the exact passes' device: the enlarged limits, and every line shifted.
class ZoomedDevice final : public GraphicsDevice {
public:
    ZoomedDevice(GraphicsDevice& next, const Zoom& zoom) : next_(next), zoom_(zoom) {}
    void open() override { next_.open(); }
    void drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    int16_t maxX() override { return zoom_.limits.maxX; }
    int16_t maxY() override { return zoom_.limits.maxY; }
    int16_t maxColor() override { return next_.maxColor(); }

private:
    GraphicsDevice& next_;
    Zoom zoom_;
};
