// Line rasterising into any buffer of colour numbers, so that it can be checked on tiny canvases.
#pragma once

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
