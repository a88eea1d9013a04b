// Where the render tool's segments go: several outputs fed from one stream of segments (or of
// polygons), the SVG picture, and the device that turns the exact passes' lines into segments.
#pragma once

#include <vector>

#include "device/graphics_device.h"
#include "plot/engine.h"
#include "raster/polygon_sink.h"
#include "raster/svg.h"

// Hands every batch to each sink in turn, so that all of them see the same segments in order.
class FanOutSink final : public SegmentSink {
public:
    explicit FanOutSink(std::vector<SegmentSink*> sinks) : sinks_(std::move(sinks)) {}
    void draw(const Segment* segments, size_t count) override {
        for (SegmentSink* sink : sinks_) sink->draw(segments, count);
    }

private:
    std::vector<SegmentSink*> sinks_;
};

// Hands every polygon to each sink in turn, so that all of them paint the same cells in order.
class FanOutPolygonSink final : public PolygonSink {
public:
    explicit FanOutPolygonSink(std::vector<PolygonSink*> sinks) : sinks_(std::move(sinks)) {}
    void addPolygon(int color, const double* xy, int corners) override {
        for (PolygonSink* sink : sinks_) sink->addPolygon(color, xy, corners);
    }

private:
    std::vector<PolygonSink*> sinks_;
};

// Adds every segment to an SVG picture.
class SvgSink final : public SegmentSink {
public:
    explicit SvgSink(SvgPicture& picture) : picture_(picture) {}
    void draw(const Segment* segments, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            const Segment& s = segments[i];
            picture_.addLine(s.color, s.x1, s.y1, s.x2, s.y2);
        }
    }

private:
    SvgPicture& picture_;
};

// A device for the exact passes: each line goes to the next device, if there is one, and, in
// batches, to the sink, so the picture and the other outputs come from the same calls. The
// limits are the next device's, or the given ones. flush() hands on the last batch.
class SinkDevice final : public GraphicsDevice {
public:
    SinkDevice(SegmentSink* sink, GraphicsDevice* next, PlotLimits limits)
        : sink_(sink), next_(next), limits_(limits) {}
    ~SinkDevice() { flush(); }

    void open() override {
        if (next_ != nullptr) next_->open();
    }
    void drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override {
        if (next_ != nullptr) next_->drawLine(color, x1, y1, x2, y2);
        if (sink_ == nullptr) return;
        batch_.push_back({color, x1, y1, x2, y2});
        if (batch_.size() == 4096) flush();
    }
    int16_t maxX() override { return next_ != nullptr ? next_->maxX() : limits_.maxX; }
    int16_t maxY() override { return next_ != nullptr ? next_->maxY() : limits_.maxY; }
    int16_t maxColor() override { return next_ != nullptr ? next_->maxColor() : limits_.maxColor; }

    void flush() {
        if (sink_ != nullptr && !batch_.empty()) sink_->draw(batch_.data(), batch_.size());
        batch_.clear();
    }

private:
    SegmentSink* sink_;
    GraphicsDevice* next_;
    PlotLimits limits_;
    std::vector<Segment> batch_;
};
