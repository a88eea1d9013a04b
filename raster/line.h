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

// The same pixels as rasterizeLine for a line whose ends both lie on the canvas, when every
// pixel between them does too: the stepping alone, in 32-bit values, inlined where a caller
// draws many short lines (most segments of a fine mesh on a large canvas are a few pixels long).
// Each pixel goes to put(offset), its row times `pitch` plus its column, so that planes of the
// same shape take the same pixels in one walk.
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
    const bool wide = wideness >= height;
    const bool forward = wide ? dx > 0 : dy > 0;
    const int length = wide ? wideness : height;
    const int run = wide ? (forward ? dy : -dy) : (forward ? dx : -dx);
    const ptrdiff_t majorStride = wide ? 1 : pitch;
    ptrdiff_t minorStride = wide ? pitch : 1;
    ptrdiff_t at = forward ? y1 * pitch + x1 : y2 * pitch + x2;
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
