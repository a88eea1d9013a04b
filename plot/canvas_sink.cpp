// CanvasSink: a batch drawn by horizontal bands of the canvas. Every band goes through the whole
// batch, a run of segments at a time, and draws the segments that reach it, clipped to its own
// rows. Each band thus draws every
// segment that reaches it in the batch's order, so every pixel gets the colour of the last
// segment through it, as drawing the segments one by one would give.
#include "plot/canvas_sink.h"

#include <algorithm>
#include <cstdint>

#include "plot/thread_pool.h"
#include "raster/line.h"

namespace {
// The fewest segments of a batch worth a thread of their own: waking a worker for fewer would
// cost more than it saves.
constexpr size_t kSegmentsPerThread = 8192;
// Segments whose rows are looked at together.
constexpr size_t kRunSegments = 32;
// Bands a thread, cut to hold alike many segments, and the fewest rows a band has on average:
// thin bands cost more in segments drawn twice than they gain in balance.
constexpr int kBandsEach = 3;
constexpr int kFewestBandRows = 4;

// Whether both ends lie in the columns 0 to width - 1 and the rows top to bottom - 1, at most one
// pixel apart on each axis: most segments of a fine grid on a small canvas.
inline bool isTinyInside(const Segment& s, int width, int top, int bottom) {
    return s.x1 >= 0 && s.x1 < width && s.x2 >= 0 && s.x2 < width && s.y1 >= top && s.y1 < bottom &&
           s.y2 >= top && s.y2 < bottom && s.x2 - s.x1 <= 1 && s.x1 - s.x2 <= 1 &&
           s.y2 - s.y1 <= 1 && s.y1 - s.y2 <= 1;
}
// A line at most one pixel long in each direction is its two ends.
inline void drawTiny(const CanvasView& view, const Segment& s, uint8_t color) {
    view.pixels[static_cast<int64_t>(s.y1) * view.pitch + s.x1] = color;
    view.pixels[static_cast<int64_t>(s.y2) * view.pitch + s.x2] = color;
}
}  // namespace

CanvasSink::CanvasSink(Canvas& canvas, uint8_t colorMask, const EngineOptions& options)
    : canvas_(canvas), colorMask_(colorMask), options_(options) {}

void CanvasSink::draw(const Segment* segments, size_t count) {
    const CanvasView view = canvas_.view();
    const int threads = static_cast<int>(std::min<size_t>(
        static_cast<size_t>(threadCount(options_.threads)), count / kSegmentsPerThread));
    const int bands = std::min(kBandsEach * threads, std::max(1, view.height / kFewestBandRows));
    if (threads <= 1 || bands <= 1) {
        for (size_t i = 0; i < count; ++i) {
            const Segment& s = segments[i];
            const auto color = static_cast<uint8_t>(s.color & colorMask_);
            if (isTinyInside(s, view.width, 0, view.height)) {
                drawTiny(view, s, color);
            } else {
                rasterizeLine(view, s.x1, s.y1, s.x2, s.y2, color);
            }
        }
        return;
    }
    drawBanded(segments, count, bands, threads);
}

void CanvasSink::drawBanded(const Segment* segments, size_t count, int bands, int threads) {
    const CanvasView view = canvas_.view();
    const uint8_t mask = colorMask_;
    const int height = view.height;
    // The rows each run of segments spans: neighbouring segments of a batch lie near one another,
    // so a band passes over most runs at a glance and looks only into the runs that reach it.
    // Each part of the runs also counts the segments that start in every canvas row, so that the
    // bands can be cut where they hold alike many: a picture seldom fills its rows evenly.
    const size_t runs = (count + kRunSegments - 1) / kRunSegments;
    const auto parts = static_cast<size_t>(threads);
    runRows_.resize(runs);
    rowCounts_.assign(parts * static_cast<size_t>(height), 0);
    parallelFor(parts, threads, [&](size_t part) {
        uint32_t* counts = &rowCounts_[part * static_cast<size_t>(height)];
        for (size_t run = runs * part / parts; run < runs * (part + 1) / parts; ++run) {
            const size_t end = std::min(count, (run + 1) * kRunSegments);
            int16_t top = INT16_MAX, bottom = INT16_MIN;
            for (size_t i = run * kRunSegments; i < end; ++i) {
                const int16_t low = std::min(segments[i].y1, segments[i].y2);
                const int16_t high = std::max(segments[i].y1, segments[i].y2);
                top = std::min(top, low);
                bottom = std::max(bottom, high);
                if (low < height && high >= 0) ++counts[std::max<int>(0, low)];
            }
            runRows_[run] = {top, bottom};
        }
    });
    for (size_t part = 1; part < parts; ++part) {
        for (int row = 0; row < height; ++row) {
            rowCounts_[static_cast<size_t>(row)] +=
                rowCounts_[part * static_cast<size_t>(height) + static_cast<size_t>(row)];
        }
    }
    uint64_t total = 0;
    for (int row = 0; row < height; ++row) total += rowCounts_[static_cast<size_t>(row)];
    // Band b ends at the first row where the count so far reaches its share, b + 1 of bands.
    bandTops_.assign(1, 0);
    uint64_t sum = 0;
    for (int row = 0; row < height && static_cast<int>(bandTops_.size()) < bands; ++row) {
        sum += rowCounts_[static_cast<size_t>(row)];
        const uint64_t share = total * bandTops_.size() / static_cast<uint64_t>(bands);
        if (sum > share && row + 1 < height) bandTops_.push_back(row + 1);
    }
    bandTops_.push_back(height);
    parallelFor(bandTops_.size() - 1, threads, [&](size_t band) {
        const int top = bandTops_[band];
        const int bottom = bandTops_[band + 1];
        for (size_t run = 0; run < runs; ++run) {
            if (runRows_[run].second < top || runRows_[run].first >= bottom) continue;
            const size_t end = std::min(count, (run + 1) * kRunSegments);
            for (size_t i = run * kRunSegments; i < end; ++i) {
                const Segment& s = segments[i];
                if (std::max(s.y1, s.y2) < top || std::min(s.y1, s.y2) >= bottom) continue;
                const auto color = static_cast<uint8_t>(s.color & mask);
                if (isTinyInside(s, view.width, top, bottom)) {
                    drawTiny(view, s, color);
                } else {
                    rasterizeLineInRows(view, s.x1, s.y1, s.x2, s.y2, color, top, bottom);
                }
            }
        }
    });
}
