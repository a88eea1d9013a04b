// Bresenham's line with an exact clip: the visible stretch of the long axis is solved for first.
#include "raster/line.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Floor and ceiling of a / b for b > 0.
int64_t floorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t ceilDiv(int64_t a, int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// One line in terms of its long axis ("major") and its short axis ("minor"): the start, the
// length along the major axis (> 0) and the signed run along the minor axis (|run| <= length).
// The pixel at major step t has minor offset floor((2 run t + length) / (2 length)), the nearest
// row with ties upward.
struct AxisLine {
    int64_t major0;
    int64_t minor0;
    int64_t length;
    int64_t run;
};

// Steps t in [first, last] whose pixel lies inside [0, majorSize) x [0, minorSize); first > last
// when none does.
void visibleSteps(const AxisLine& l, int majorSize, int minorSize, int64_t& first, int64_t& last) {
    first = std::max<int64_t>(0, -l.major0);
    last = std::min<int64_t>(l.length, majorSize - 1 - l.major0);
    if (first > last) return;

    // With lo = -minor0 and hi = minorSize - 1 - minor0, the minor offset lies in [lo, hi] exactly
    // when p <= 2 run t <= q; the minor offset is monotone in t, so this is one interval of t.
    const int64_t lo = -l.minor0;
    const int64_t hi = minorSize - 1 - l.minor0;
    const int64_t p = 2 * l.length * lo - l.length;
    const int64_t q = 2 * l.length * hi + l.length - 1;
    const int64_t slope = 2 * l.run;
    if (slope > 0) {
        first = std::max(first, ceilDiv(p, slope));
        last = std::min(last, floorDiv(q, slope));
    } else if (slope < 0) {
        first = std::max(first, ceilDiv(-q, -slope));
        last = std::min(last, floorDiv(-p, -slope));
    } else if (p > 0 || q < 0) {
        last = first - 1;
    }
}

void walk(const AxisLine& l, int64_t first, int64_t last, uint8_t* origin, int64_t majorStride,
          int64_t minorStride, uint8_t color) {
    const int64_t twiceLength = 2 * l.length;
    int64_t minorOffset = 0;
    int64_t remainder = l.length;  // numerator - 2 length * minorOffset, in [0, 2 length)
    if (first > 0) {
        const int64_t numerator = 2 * l.run * first + l.length;
        minorOffset = floorDiv(numerator, twiceLength);
        remainder = numerator - minorOffset * twiceLength;
    }
    const int64_t step = 2 * l.run;
    uint8_t* pixel =
        origin + (l.major0 + first) * majorStride + (l.minor0 + minorOffset) * minorStride;
    for (int64_t t = first;; ++t) {
        *pixel = color;
        if (t == last) break;
        pixel += majorStride;
        remainder += step;
        if (remainder >= twiceLength) {
            remainder -= twiceLength;
            pixel += minorStride;
        } else if (remainder < 0) {
            remainder += twiceLength;
            pixel -= minorStride;
        }
    }
}

// The line on an unbounded canvas, clipped to this one; the ends may lie anywhere within the
// differences of 16-bit values shifted by a canvas offset, so they are plain ints here.
void drawClipped(const CanvasView& canvas, int x1, int y1, int x2, int y2, uint8_t color) {
    // Most lines lie wholly on the canvas, and then every pixel between the ends does too.
    if (onCanvas(canvas, x1, y1) && onCanvas(canvas, x2, y2)) {
        rasterizeLineInside(canvas, x1, y1, x2, y2, color);
        return;
    }
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    if (dx == 0 && dy == 0) return;  // a single pixel off the canvas
    AxisLine l;
    int majorSize;
    int minorSize;
    int64_t majorStride;
    int64_t minorStride;
    if (std::abs(dx) >= std::abs(dy)) {
        // Ordered left to right.
        const bool forward = dx > 0;
        l = {forward ? x1 : x2, forward ? y1 : y2, std::abs(dx), forward ? dy : -dy};
        majorSize = canvas.width;
        minorSize = canvas.height;
        majorStride = 1;
        minorStride = canvas.pitch;
    } else {
        // Ordered top to bottom.
        const bool forward = dy > 0;
        l = {forward ? y1 : y2, forward ? x1 : x2, std::abs(dy), forward ? dx : -dx};
        majorSize = canvas.height;
        minorSize = canvas.width;
        majorStride = canvas.pitch;
        minorStride = 1;
    }
    int64_t first = 0;
    int64_t last = l.length;
    visibleSteps(l, majorSize, minorSize, first, last);
    if (first > last) return;
    walk(l, first, last, canvas.pixels, majorStride, minorStride, color);
}

}  // namespace

void rasterizeLine(const CanvasView& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                   uint8_t color) {
    drawClipped(canvas, x1, y1, x2, y2, color);
}

void rasterizeLineInRows(const CanvasView& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                         uint8_t color, int rowBegin, int rowEnd) {
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, canvas.height);
    if (rowBegin >= rowEnd) return;
    // The pixels of a line move with its ends, ties included, so the window is a canvas of its
    // own rows with the ends shifted up by its first row.
    const CanvasView window{canvas.pixels + static_cast<int64_t>(rowBegin) * canvas.pitch,
                            canvas.width, rowEnd - rowBegin, canvas.pitch};
    drawClipped(window, x1, y1 - rowBegin, x2, y2 - rowBegin, color);
}

void rasterizeLineInWindow(const CanvasView& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                           uint8_t color, int columnBegin, int columnEnd, int rowBegin,
                           int rowEnd) {
    columnBegin = std::max(columnBegin, 0);
    columnEnd = std::min(columnEnd, canvas.width);
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, canvas.height);
    if (columnBegin >= columnEnd || rowBegin >= rowEnd) return;
    // As for rows: the pixels move with the ends, so the window is a canvas of its own.
    const CanvasView window{
        canvas.pixels + static_cast<int64_t>(rowBegin) * canvas.pitch + columnBegin,
        columnEnd - columnBegin, rowEnd - rowBegin, canvas.pitch};
    drawClipped(window, x1 - columnBegin, y1 - rowBegin, x2 - columnBegin, y2 - rowBegin, color);
}

namespace {
// A line as the walk takes it: along its long axis from the end that axis starts from, the same
// ordering as drawClipped, so that ties fall the same way.
struct AxisWalk {
    bool wide;     // the long axis is x
    bool forward;  // (x1, y1) is where the long axis starts
    int major0;
    int minor0;
    int64_t length;
    int64_t run;
};

AxisWalk axisWalkOf(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    const bool wide = std::abs(dx) >= std::abs(dy);
    const bool forward = wide ? dx > 0 : dy > 0;
    return {wide,
            forward,
            wide ? (forward ? x1 : x2) : (forward ? y1 : y2),
            wide ? (forward ? y1 : y2) : (forward ? x1 : x2),
            wide ? std::abs(dx) : std::abs(dy),
            wide ? (forward ? dy : -dy) : (forward ? dx : -dx)};
}

// The pixels of steps first to last, stored from (x1, y1) onward whichever end the long axis
// starts from. The minor offset is stepped as the walk steps it: no division at each pixel.
void stepPixels(const AxisWalk& w, int64_t first, int64_t last, std::vector<LinePixel>& out) {
    const int64_t twiceLength = 2 * w.length;
    int64_t minor = 0;
    int64_t remainder = w.length;  // 2 run t + length - 2 length * minor, in [0, 2 length)
    if (first > 0) {
        const int64_t numerator = 2 * w.run * first + w.length;
        minor = floorDiv(numerator, twiceLength);
        remainder = numerator - minor * twiceLength;
    }
    const int64_t step = 2 * w.run;
    out.resize(static_cast<size_t>(last - first + 1));
    LinePixel* pixel = w.forward ? out.data() : out.data() + (last - first);
    const ptrdiff_t next = w.forward ? 1 : -1;
    for (int64_t t = first;; ++t) {
        const int a = w.major0 + static_cast<int>(t);
        const int b = w.minor0 + static_cast<int>(minor);
        *pixel = w.wide ? LinePixel{a, b} : LinePixel{b, a};
        if (t == last) break;
        pixel += next;
        remainder += step;
        if (remainder >= twiceLength) {
            remainder -= twiceLength;
            ++minor;
        } else if (remainder < 0) {
            remainder += twiceLength;
            --minor;
        }
    }
}
}  // namespace

void linePixels(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::vector<LinePixel>& out) {
    const AxisWalk w = axisWalkOf(x1, y1, x2, y2);
    stepPixels(w, 0, w.length, out);
}

void linePixelsInRows(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int rowBegin, int rowEnd,
                      std::vector<LinePixel>& out) {
    out.clear();
    if (rowBegin >= rowEnd) return;
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    if (dx == 0 && dy == 0) {
        if (rowBegin <= y1 && y1 < rowEnd) out.push_back({x1, y1});
        return;
    }
    // Most lines of a fine mesh lie in one band whole.
    if (rowBegin <= std::min(y1, y2) && std::max(y1, y2) < rowEnd) {
        linePixels(x1, y1, x2, y2, out);
        return;
    }
    const AxisWalk w = axisWalkOf(x1, y1, x2, y2);
    const int64_t length = w.length;
    const int64_t band = rowEnd - rowBegin;
    // The steps in the rows, as drawClipped finds them on a canvas of those rows whose other axis
    // holds the whole line.
    int64_t first = 0, last = 0;
    if (w.wide) {
        // Columns 0 to length hold every step; the rows are the minor axis.
        const AxisLine l{0, w.minor0 - rowBegin, length, w.run};
        visibleSteps(l, static_cast<int>(length + 1), static_cast<int>(band), first, last);
    } else {
        // The minor offsets lie within length of the start either way.
        const AxisLine l{w.major0 - rowBegin, length + 1, length, w.run};
        visibleSteps(l, static_cast<int>(band), static_cast<int>(2 * length + 3), first, last);
    }
    if (first > last) return;
    stepPixels(w, first, last, out);
}
