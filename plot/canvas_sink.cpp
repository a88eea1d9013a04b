// CanvasSink: a batch drawn by horizontal bands of the canvas, one task a band. Every band walks
// the whole batch in order and draws only its own rows of each segment, so every pixel gets the
// colour of the last segment through it, as drawing the segments one by one would give.
#include "plot/canvas_sink.h"

#include <algorithm>

#include "plot/thread_pool.h"
#include "raster/line.h"

namespace {
// Below this many segments a batch is drawn on the calling thread: waking the workers would
// cost more than it saves.
constexpr size_t kSmallestBandedBatch = 512;
// Bands of fewer rows do not pay for walking the batch once more.
constexpr int kFewestBandRows = 8;
}  // namespace

void CanvasSink::draw(const Segment* segments, size_t count) {
    const CanvasView view = canvas_.view();
    const int threads = threadCount(options_.threads);
    const int bands = std::min(threads, std::max(1, view.height / kFewestBandRows));
    if (bands <= 1 || count < kSmallestBandedBatch) {
        for (size_t i = 0; i < count; ++i) {
            const Segment& s = segments[i];
            rasterizeLine(view, s.x1, s.y1, s.x2, s.y2, static_cast<uint8_t>(s.color & colorMask_));
        }
        return;
    }
    const int bandRows = (view.height + bands - 1) / bands;
    const uint8_t mask = colorMask_;
    parallelFor(static_cast<size_t>(bands), threads, [&](size_t band) {
        const int top = static_cast<int>(band) * bandRows;
        const int bottom = std::min(view.height, top + bandRows);
        for (size_t i = 0; i < count; ++i) {
            const Segment& s = segments[i];
            // A segment wholly above or below the band has no pixel in it.
            if (std::max(s.y1, s.y2) < top || std::min(s.y1, s.y2) >= bottom) continue;
            rasterizeLineInRows(view, s.x1, s.y1, s.x2, s.y2, static_cast<uint8_t>(s.color & mask),
                                top, bottom);
        }
    });
}
