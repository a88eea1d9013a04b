// CanvasSink: a batch drawn by horizontal bands of the canvas. The batch is first sorted into
// bands, a piece of it at a time and each piece keeping its order; then every band draws its
// segments, piece by piece, clipped to its own rows. Each band thus draws every segment that
// reaches it in the batch's order, so every pixel gets the colour of the last segment through it,
// as drawing the segments one by one would give.
#include "plot/canvas_sink.h"

#include <algorithm>

#include "plot/thread_pool.h"
#include "raster/line.h"

namespace {
// The fewest segments of a batch worth a thread of their own: waking a worker for fewer would
// cost more than it saves.
constexpr size_t kSegmentsPerThread = 2048;
// Bands of fewer rows cost more in segments drawn twice than they gain in balance.
constexpr int kFewestBandRows = 8;
// Segments sorted at a time, so that the band lists can hold 32-bit places.
constexpr size_t kMostSorted = size_t{1} << 24;

// Whether both ends lie in the columns 0 to width - 1 and the rows top to bottom - 1, at most one
// pixel apart on each axis: most segments of a fine grid on a small canvas.
inline bool isTinyInside(const Segment& s, int width, int top, int bottom) {
    return s.x1 >= 0 && s.x1 < width && s.x2 >= 0 && s.x2 < width && s.y1 >= top && s.y1 < bottom &&
           s.y2 >= top && s.y2 < bottom && s.x2 - s.x1 <= 1 && s.x1 - s.x2 <= 1 &&
           s.y2 - s.y1 <= 1 && s.y1 - s.y2 <= 1;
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
            rasterizeLine(view, s.x1, s.y1, s.x2, s.y2, static_cast<uint8_t>(s.color & colorMask_));
        }
        return;
    }
    for (size_t done = 0; done < count; done += kMostSorted) {
        drawBanded(segments + done, std::min(kMostSorted, count - done), bands, threads);
    }
}

void CanvasSink::drawBanded(const Segment* segments, size_t count, int bands, int threads) {
    const CanvasView view = canvas_.view();
    const int bandRows = (view.height + bands - 1) / bands;
    const auto pieces = static_cast<size_t>(2 * threads);
    const size_t pieceSize = (count + pieces - 1) / pieces;
    const auto bandCount = static_cast<size_t>(bands);
    pieces_.resize(pieces);
    // Each row's band, looked up: a division for each end of each segment would cost more than
    // the sorting itself.
    bandOfRow_.resize(static_cast<size_t>(view.height));
    for (int y = 0; y < view.height; ++y) {
        bandOfRow_[static_cast<size_t>(y)] = static_cast<uint16_t>(y / bandRows);
    }
    // The bands a segment reaches, first and last; none (first > last) when it misses the
    // canvas. A line's pixels lie between its ends on both axes.
    auto bandsOf = [&](const Segment& s, int& first, int& last) {
        const int top = std::max(0, static_cast<int>(std::min(s.y1, s.y2)));
        const int bottom = std::min(view.height - 1, static_cast<int>(std::max(s.y1, s.y2)));
        if (top > bottom || std::max(s.x1, s.x2) < 0 || std::min(s.x1, s.x2) >= view.width) {
            first = 1;
            last = 0;
            return;
        }
        first = bandOfRow_[static_cast<size_t>(top)];
        last = bandOfRow_[static_cast<size_t>(bottom)];
    };

    // A counting sort of each piece: the number of segments in each band, then their places.
    parallelFor(pieces, threads, [&](size_t piece) {
        PieceBands& out = pieces_[piece];
        out.starts.assign(bandCount + 1, 0);
        const size_t begin = std::min(count, piece * pieceSize);
        const size_t end = std::min(count, begin + pieceSize);
        int first = 0, last = 0;
        for (size_t i = begin; i < end; ++i) {
            bandsOf(segments[i], first, last);
            for (int b = first; b <= last; ++b) ++out.starts[static_cast<size_t>(b) + 1];
        }
        for (size_t b = 0; b < bandCount; ++b) out.starts[b + 1] += out.starts[b];
        out.places.resize(out.starts[bandCount]);
        out.filled.assign(out.starts.begin(), out.starts.end() - 1);
        for (size_t i = begin; i < end; ++i) {
            bandsOf(segments[i], first, last);
            for (int b = first; b <= last; ++b) {
                out.places[out.filled[static_cast<size_t>(b)]++] = static_cast<uint32_t>(i);
            }
        }
    });

    const uint8_t mask = colorMask_;
    parallelFor(bandCount, threads, [&](size_t band) {
        const int top = static_cast<int>(band) * bandRows;
        const int bottom = std::min(view.height, top + bandRows);
        for (const PieceBands& piece : pieces_) {
            for (size_t k = piece.starts[band]; k < piece.starts[band + 1]; ++k) {
                const Segment& s = segments[piece.places[k]];
                const auto color = static_cast<uint8_t>(s.color & mask);
                if (isTinyInside(s, view.width, top, bottom)) {
                    // A line at most one pixel long in each direction is its two ends.
                    view.pixels[static_cast<int64_t>(s.y1) * view.pitch + s.x1] = color;
                    view.pixels[static_cast<int64_t>(s.y2) * view.pitch + s.x2] = color;
                } else {
                    rasterizeLineInRows(view, s.x1, s.y1, s.x2, s.y2, color, top, bottom);
                }
            }
        }
    });
}
