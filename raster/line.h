// Line rasterising into any buffer of colour numbers, so that it can be checked on tiny canvases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/canvas.h"

// Sets the pixels of the line from (x1, y1) to (x2, y2) that lie on the canvas to `color`.
//
// The line is the one drawn on an unbounded canvas: one pixel per column when it is at least as
// wide as high (one per row otherwise), both ends included, each pixel the nearest to the exact
// line, with an exact tie going to the larger row (or column). The ends are first put in order
// of the long axis, so a line and its reverse set the same pixels. Clipping finds the visible
// part in exact integer arithmetic and only its pixels are walked, wherever the ends lie in the
// 16-bit range.
void rasterizeLine(const CanvasView& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                   uint8_t color);

// The stepping of stepLineInside along the long axis, from the offset `at` where that axis
// starts: a wide line steps a column at a time, a tall one a row, each with its strides known here.
template <bool kWide, typename Put>
inline void stepLine(ptrdiff_t at, int length, int run, ptrdiff_t pitch, const Put& put) {
    const ptrdiff_t majorStride = kWide ? 1 : pitch;
    ptrdiff_t minorStride = kWide ? pitch : 1;
    // The minor offset at step t is floor((2 run t + length) / (2 length)). Upward it steps when
    // the remainder length + 2 run t (mod 2 length) passes 2 length; downward, counting the
    // remainder from the other end (2 length - 1 less it) makes the same test of the same sign.
    const int twiceLength = 2 * length;
    int step = 2 * run;
    int remainder = length;
    if (run < 0) {
        step = -step;
        remainder = length - 1;
        minorStride = -minorStride;
    }
    put(at);
    for (int t = 0; t < length; ++t) {
        at += majorStride;
        remainder += step;
        if (remainder >= twiceLength) {
            remainder -= twiceLength;
            at += minorStride;
        }
        put(at);
    }
}

// The same pixels for a line of at least kLongLine and below kLongestMultiplied steps, each
// pixel apart from the others: stepping makes every pixel wait for the one before, which a long
// line pays for every pixel. The minor offset floor(n / (2 length)), n = 2 |run| t + length (less
// one downward), is n * m / 2^32 rounded down with m = floor(2^32 / (2 length)) + 1, exact while
// n * 2 length < 2^32, as it is for every n of a line below 1024 steps.
constexpr int kLongLine = 8;
constexpr int kLongestMultiplied = 1024;
template <bool kWide, typename Put>
inline void multiplyLine(ptrdiff_t at, int length, int run, ptrdiff_t pitch, const Put& put) {
    const ptrdiff_t majorStride = kWide ? 1 : pitch;
    const ptrdiff_t minorStride = run < 0 ? -(kWide ? pitch : 1) : (kWide ? pitch : 1);
    const auto twiceRun = static_cast<uint64_t>(run < 0 ? -2 * run : 2 * run);
    const uint64_t m = (uint64_t{1} << 32) / (2 * static_cast<uint64_t>(length)) + 1;
    auto n = static_cast<uint64_t>(run < 0 ? length - 1 : length);
    for (int t = 0; t <= length; ++t) {
        const auto minor = static_cast<ptrdiff_t>((n * m) >> 32);
        put(at + t * majorStride + minor * minorStride);
        n += twiceRun;
    }
}

// The pixels of every wide line of fewer than kShortLine steps, as stepLine sets them: for each
// length and run, the column and the row offset of steps 0 to kShortLine - 1 from the line's
// start, the steps past its length repeating its last pixel. Such a line takes as many stores
// whatever its length and run, with nothing that branches on them (most segments of a fine mesh
// on a large canvas are wide and this short).
constexpr int kShortLine = 5;
struct ShortLines {
    int8_t column[kShortLine][kShortLine];
    int8_t row[kShortLine][2 * kShortLine - 1][kShortLine];

    constexpr ShortLines() : column(), row() {
        for (int length = 0; length < kShortLine; ++length) {
            for (int run = -length; run <= length; ++run) {
                for (int t = 0; t < kShortLine; ++t) {
                    const int step = t < length ? t : length;
                    // As stepLine counts it: floor((2 run t + length) / (2 length)) upward,
                    // and from the other end downward.
                    const int up = run >= 0 ? run : -run;
                    const int offset =
                        length == 0 ? 0
                                    : (2 * up * step + length - (run < 0 ? 1 : 0)) / (2 * length);
                    column[length][t] = static_cast<int8_t>(step);
                    row[length][run + kShortLine - 1][t] =
                        static_cast<int8_t>(run < 0 ? -offset : offset);
                }
            }
        }
    }
};
inline constexpr ShortLines kShortLines{};

// The same pixels as rasterizeLine for a line whose ends both lie on the canvas, when every
// pixel between them does too: the walk alone, without the clipping, inlined where a caller draws
// many short lines (most segments of a fine mesh on a large canvas are a few pixels long). Each
// pixel goes to put(offset), its row times `pitch` plus its column, so that planes of the same
// shape take the same pixels in one walk.
template <typename Put>
inline void stepLineInside(ptrdiff_t pitch, int x1, int y1, int x2, int y2, const Put& put) {
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    // A step of at most one pixel each way, most segments of a fine mesh: its pixels are its two
    // ends, set without the walk's choices of direction.
    if (static_cast<unsigned>(dx + 1) <= 2u && static_cast<unsigned>(dy + 1) <= 2u) {
        put(y1 * pitch + x1);
        put(y2 * pitch + x2);
        return;
    }
    const int wideness = dx < 0 ? -dx : dx;
    const int height = dy < 0 ? -dy : dy;
    // Ordered along the long axis as the clipped walk orders it, so that ties fall the same way.
    if (wideness >= height) {
        const bool forward = dx > 0;
        const ptrdiff_t start = forward ? y1 * pitch + x1 : y2 * pitch + x2;
        const int run = forward ? dy : -dy;
        if (wideness < kShortLine) {
            const int8_t* column = kShortLines.column[wideness];
            const int8_t* row = kShortLines.row[wideness][run + kShortLine - 1];
            for (int t = 0; t < kShortLine; ++t) put(start + column[t] + row[t] * pitch);
        } else if (wideness >= kLongLine && wideness < kLongestMultiplied) {
            multiplyLine<true>(start, wideness, run, pitch, put);
        } else {
            stepLine<true>(start, wideness, run, pitch, put);
        }
    } else {
        const bool forward = dy > 0;
        const ptrdiff_t start = forward ? y1 * pitch + x1 : y2 * pitch + x2;
        const int run = forward ? dx : -dx;
        if (height >= kLongLine && height < kLongestMultiplied) {
            multiplyLine<false>(start, height, run, pitch, put);
        } else {
            stepLine<false>(start, height, run, pitch, put);
        }
    }
}

inline void rasterizeLineInside(const CanvasView& canvas, int x1, int y1, int x2, int y2,
                                uint8_t color) {
    uint8_t* const pixels = canvas.pixels;
    stepLineInside(canvas.pitch, x1, y1, x2, y2,
                   [pixels, color](ptrdiff_t at) { pixels[at] = color; });
}

// Whether the point lies on the canvas.
inline bool onCanvas(const CanvasView& canvas, int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(canvas.width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(canvas.height);
}

// The pixels of the same line that lie in the canvas rows rowBegin to rowEnd - 1: exactly those
// that rasterizeLine sets there, so that bands of a canvas can be drawn apart and give the same
// picture.
void rasterizeLineInRows(const CanvasView& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                         uint8_t color, int rowBegin, int rowEnd);

// The pixels of the same line that lie in columns columnBegin to columnEnd - 1 and rows rowBegin to
// rowEnd - 1: exactly those that rasterizeLine sets there, so that a stretch of a line (its
// pixels between two columns, or two rows) or a band of the canvas can be drawn apart.
void rasterizeLineInWindow(const CanvasView& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                           uint8_t color, int columnBegin, int columnEnd, int rowBegin, int rowEnd);

// One pixel of a line, anywhere on an unbounded canvas.
struct LinePixel {
    int x;
    int y;
};

// The pixels of the same line on an unbounded canvas, in order from (x1, y1) to (x2, y2): the
// ones rasterizeLine sets, where they lie on its canvas, so that a part of a line can be drawn
// pixel by pixel and match the whole line.
void linePixels(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::vector<LinePixel>& out);

// The same line's pixels that lie in rows rowBegin to rowEnd - 1, in the same order: so that a
// band of a picture's rows can take the pixels of a long line that fall in it alone.
void linePixelsInRows(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int rowBegin, int rowEnd,
                      std::vector<LinePixel>& out);
