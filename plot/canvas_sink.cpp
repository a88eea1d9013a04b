// CanvasSink: a large batch cut into stretches, each drawn in order by a thread of its own into a
// layer of its own, which marks the pixels it wrote; then every pixel of the canvas takes its
// colour from the last layer that wrote it. A pixel thus gets the colour of the last segment
// through it, as drawing the segments one by one would give.
#include "plot/canvas_sink.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "plot/thread_pool.h"
#include "plot/wide_vectors.h"
#include "raster/line.h"

namespace {
// The fewest segments of a batch worth a thread of their own: waking a worker for fewer would
// cost more than it saves.
constexpr size_t kSegmentsPerThread = 8192;
// The most memory the layers take: a huge canvas is drawn in fewer stretches.
constexpr size_t kLayerBytes = size_t{16} << 20;
// Rows of the canvas a task of the merge.
constexpr int kMergeRows = 8;
// A layer is worth its merge when the batch holds this many segments a pixel of the canvas for
// it: merging a pixel costs a small part of drawing a segment.
constexpr size_t kSegmentsPerPixel = 4;

// Draws one segment with the pixels of rasterizeLine: most lie wholly on the canvas, and take
// the walk inlined here, without the clipping.
inline void drawSegment(const CanvasView& view, const Segment& s, uint8_t color) {
    if (onCanvas(view, s.x1, s.y1) && onCanvas(view, s.x2, s.y2)) {
        rasterizeLineInside(view, s.x1, s.y1, s.x2, s.y2, color);
    } else {
        // Handed a copy: the caller's view then never leaves its registers, where a view whose
        // address was taken would be loaded again after every pixel stored.
        const CanvasView copy = view;
        rasterizeLine(copy, s.x1, s.y1, s.x2, s.y2, color);
    }
}
// A row of a layer over the canvas row: the pixels that this batch wrote there, its stamp in the
// high bits over the colour, or in a plane of its own.
inline void mergePackedLoop(uint8_t* __restrict out, const uint8_t* __restrict colors, size_t width,
                            uint8_t stamp) {
    for (size_t x = 0; x < width; ++x) {
        out[x] = colors[x] >> 4 == stamp ? static_cast<uint8_t>(colors[x] & 0x0F) : out[x];
    }
}
void mergePacked(uint8_t* __restrict out, const uint8_t* __restrict colors, size_t width,
                 uint8_t stamp) {
    return runWidest([&] { return mergePackedLoop(out, colors, width, stamp); });
}
inline void mergePlanesLoop(uint8_t* __restrict out, const uint8_t* __restrict colors,
                            const uint8_t* __restrict stamps, size_t width, uint8_t stamp) {
    for (size_t x = 0; x < width; ++x) out[x] = stamps[x] == stamp ? colors[x] : out[x];
}
void mergePlanes(uint8_t* __restrict out, const uint8_t* __restrict colors,
                 const uint8_t* __restrict stamps, size_t width, uint8_t stamp) {
    return runWidest([&] { return mergePlanesLoop(out, colors, stamps, width, stamp); });
}
}  // namespace

CanvasSink::CanvasSink(Canvas& canvas, uint8_t colorMask, const EngineOptions& options)
    : canvas_(canvas), colorMask_(colorMask), options_(options) {}

void CanvasSink::draw(const Segment* segments, size_t count) {
    const CanvasView view = canvas_.view();
    const auto pixels = static_cast<size_t>(view.width) * static_cast<size_t>(view.height);
    const size_t most = pixels == 0 ? 0 : kLayerBytes / (2 * pixels);
    // Each layer costs a pass over the canvas to merge: a small batch takes fewer.
    const size_t worth = pixels == 0 ? 0 : kSegmentsPerPixel * count / pixels;
    const auto layers =
        static_cast<int>(std::min({static_cast<size_t>(threadCount(options_.threads)),
                                   count / kSegmentsPerThread, most, worth}));
    if (layers >= 2) {
        drawLayered(segments, count, layers);
        return;
    }
    // Copied out of memory first: a pixel's byte store may alias anything, and would make the
    // loop load the segment and the mask again after every pixel.
    const uint8_t mask = colorMask_;
    for (size_t i = 0; i < count; ++i) {
        const Segment s = segments[i];
        drawSegment(view, s, static_cast<uint8_t>(s.color & mask));
    }
}

void CanvasSink::drawLayered(const Segment* segments, size_t count, int layers) {
    const CanvasView view = canvas_.view();
    const auto pixels = static_cast<size_t>(view.width) * static_cast<size_t>(view.height);
    // Sixteen colours leave room for the stamp in the same byte, high bits over colour bits: one
    // plane a layer, half the memory to write and to merge.
    const bool packed = colorMask_ <= 0x0F;
    if (layers > layerCount_ || pixels != layerPixels_) {
        // A stamp of 0 marks no batch.
        const size_t bytes = static_cast<size_t>(layers) * pixels;
        const auto zeroed = [&] {
            void* planes = std::calloc(bytes, 1);
            if (planes == nullptr) throw std::bad_alloc();
            return static_cast<uint8_t*>(planes);
        };
        colors_.reset(zeroed());
        stamps_.reset(packed ? nullptr : zeroed());
        layerCount_ = layers;
        layerPixels_ = pixels;
        stamp_ = 0;
    }
    uint8_t* const stampPlanes = packed ? colors_.get() : stamps_.get();
    if (++stamp_ > (packed ? 15 : 255) || stamp_ == 0) {
        // The stamps went round: those left from a round ago would pass for this batch's.
        std::fill_n(stampPlanes, static_cast<size_t>(layerCount_) * pixels, uint8_t{0});
        stamp_ = 1;
    }
    const uint8_t stamp = stamp_;
    const uint8_t mask = colorMask_;
    const auto plane = [&](uint8_t* base, size_t layer) {
        return CanvasView{base + layer * pixels, view.width, view.height, view.width};
    };
    const auto stretches = static_cast<size_t>(layers);
    layerRows_.resize(stretches);
    parallelFor(stretches, layers, [&](size_t layer) {
        const CanvasView colors = plane(colors_.get(), layer);
        const CanvasView stamps = plane(stampPlanes, layer);
        // The rows the layer's segments reach, at most: only those are merged. Everything the
        // loop reads is a local of its own, so that nothing is loaded again, nor the bounds
        // divided again, for every segment.
        const int height = view.height;
        int top = height, bottom = -1;
        const Segment* const first = segments + count * layer / stretches;
        const Segment* const last = segments + count * (layer + 1) / stretches;
        for (const Segment* at = first; at != last; ++at) {
            const Segment s = *at;
            top = std::min<int>(top, std::min(s.y1, s.y2));
            bottom = std::max<int>(bottom, std::max(s.y1, s.y2));
            const auto color = static_cast<uint8_t>(s.color & mask);
            if (packed) {
                drawSegment(colors, s, static_cast<uint8_t>(stamp << 4 | color));
            } else if (onCanvas(colors, s.x1, s.y1) && onCanvas(colors, s.x2, s.y2)) {
                // The planes have one shape, so one walk sets the same pixels in both.
                uint8_t* const c = colors.pixels;
                uint8_t* const m = stamps.pixels;
                stepLineInside(colors.pitch, s.x1, s.y1, s.x2, s.y2, [=](ptrdiff_t at) {
                    c[at] = color;
                    m[at] = stamp;
                });
            } else {
                // The same rule sets the same pixels in both planes.
                drawSegment(colors, s, color);
                drawSegment(stamps, s, stamp);
            }
        }
        layerRows_[layer] = {std::max(top, 0), std::min(bottom, height - 1)};
    });
    int first = view.height, last = -1;
    for (const auto& [top, bottom] : layerRows_) {
        first = std::min(first, top);
        last = std::max(last, bottom);
    }
    if (first > last) return;
    const auto begin = static_cast<size_t>(first);
    const auto end = static_cast<size_t>(last) + 1;
    const size_t tasks = (end - begin + kMergeRows - 1) / kMergeRows;
    parallelFor(tasks, layers, [&](size_t task) {
        const size_t top = begin + task * kMergeRows;
        const size_t bottom = std::min(end, top + kMergeRows);
        const auto width = static_cast<size_t>(view.width);
        for (size_t layer = 0; layer < stretches; ++layer) {
            const uint8_t* colors = colors_.get() + layer * pixels;
            const uint8_t* stamps = stampPlanes + layer * pixels;
            const auto from = std::max<size_t>(top, static_cast<size_t>(layerRows_[layer].first));
            const auto to = std::min<size_t>(
                bottom, static_cast<size_t>(std::max(0, layerRows_[layer].second + 1)));
            for (size_t y = from; y < to; ++y) {
                uint8_t* out = view.pixels + y * static_cast<size_t>(view.pitch);
                const uint8_t* c = colors + y * width;
                const uint8_t* m = stamps + y * width;
                if (packed) {
                    mergePacked(out, c, width, stamp);
                } else {
                    mergePlanes(out, c, m, width, stamp);
                }
            }
        }
    });
}
