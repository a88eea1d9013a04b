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
// Segments whose rows are looked at together, and the fewest such runs worth a thread.
constexpr size_t kRunSegments = 32;
constexpr size_t kRunsPerThread = 512;
// Bands of fewer rows cost more in segments drawn twice than they gain in balance.
constexpr int kFewestBandRows = 8;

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
    const int bands = std::min(2 * threads, std::max(1, view.height / kFewestBandRows));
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
    const int bandRows = (view.height + bands - 1) / bands;
    const uint8_t mask = colorMask_;
    // The rows each run of segments spans: neighbouring segments of a batch lie near one another,
    // so a band passes over most runs at a glance and looks only into the runs that reach it.
    const size_t runs = (count + kRunSegments - 1) / kRunSegments;
    runRows_.resize(runs);
    parallelFor(runs, threads, kRunsPerThread, [&](size_t run) {
        const size_t end = std::min(count, (run + 1) * kRunSegments);
        int16_t top = INT16_MAX, bottom = INT16_MIN;
        for (size_t i = run * kRunSegments; i < end; ++i) {
            top = std::min({top, segments[i].y1, segments[i].y2});
            bottom = std::max({bottom, segments[i].y1, segments[i].y2});
        }
        runRows_[run] = {top, bottom};
    });
    parallelFor(static_cast<size_t>(bands), threads, [&](size_t band) {
        const int top = static_cast<int>(band) * bandRows;
        const int bottom = std::min(view.height, top + bandRows);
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
