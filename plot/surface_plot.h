// The plot job: grid, view and surface, and the bounding box that carries the screen fit from
// the measuring pass to the drawing pass.
#pragma once

#include <cmath>
#include <cstdint>

#include "geometry/point3.h"
#include "geometry/view.h"

struct BoundingBox {
    // Bounds of projected X and Y and of the height; valid once a point has been included.
    double xMax = 0.0;
    double xMin = 0.0;
    double yMax = 0.0;
    double yMin = 0.0;
    double zMax = 0.0;
    double zMin = 0.0;
    double xExtent = 0.0;
    double yExtent = 0.0;
    double zExtent = 0.0;
    int16_t screenMaxX = 0;
    int16_t screenMaxY = 0;
    int16_t screenMaxColor = 0;
    int16_t firstPoint = 1;  // nonzero until the first point is included
};

struct SurfacePlot {
    const AxisRange& xRange;
    const AxisRange& yRange;
    const ViewTransform& view;
    BoundingBox box;
    SurfaceFunction surface;
};

// Widens a box that holds a point already toward `highest` and `lowest`. A maximum survives only
// when strictly greater, a minimum is replaced on equality; written with these comparisons, a NaN
// coordinate takes the maximum and leaves the minimum.
inline void widenBox(BoundingBox& box, const Point3& highest, const Point3& lowest) {
    if (!(box.xMax > highest.x)) box.xMax = highest.x;
    if (box.xMin >= lowest.x) box.xMin = lowest.x;
    if (!(box.yMax > highest.y)) box.yMax = highest.y;
    if (box.yMin >= lowest.y) box.yMin = lowest.y;
    if (!(box.zMax > highest.z)) box.zMax = highest.z;
    if (box.zMin >= lowest.z) box.zMin = lowest.z;
}

// Widens the box by a projected point (X, Y, height).
inline void includePoint(BoundingBox& box, const Point3& p) {
    if (box.firstPoint != 0) {
        box.firstPoint = 0;
        box.xMax = box.xMin = p.x;
        box.yMax = box.yMin = p.y;
        box.zMax = box.zMin = p.z;
        return;
    }
    widenBox(box, p, p);
}

// Sets the extents and stores the screen limits, whatever the result. Returns 1 when the box
// can be drawn, 0 when an extent is zero or NaN, or when no point was ever included.
int16_t fitToScreen(BoundingBox& box, int16_t maxX, int16_t maxY, int16_t maxColor);

// Truncation toward zero keeping the low 16 bits, for values beyond the int32 range: NaN and
// infinities give 0, any other value wraps exactly as a 16-bit register would.
int16_t truncateWideToInt16(double value);

// Truncation toward zero keeping the low 16 bits, defined for every double.
inline int16_t truncateToInt16(double value) {
    // Almost every value fits an int32, where the conversion truncates toward zero by itself;
    // the comparison is false for NaN, which takes the careful path.
    if (std::fabs(value) < 2147483648.0) {
        const auto low = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(value)));
        return static_cast<int16_t>(low < 32768u ? static_cast<int32_t>(low)
                                                 : static_cast<int32_t>(low) - 65536);
    }
    return truncateWideToInt16(value);
}

// Maps a projected point linearly onto the screen: the smallest Y goes to row 0 (the top row) and
// nothing is clamped, so a point outside the box lands outside the screen or the colour range.
inline void toScreen(const BoundingBox& box, const Point3& p, int16_t& pixelX, int16_t& pixelY,
                     int16_t& color) {
    const double tx = (p.x - box.xMin) / box.xExtent;
    const double ty = (p.y - box.yMin) / box.yExtent;
    const double tz = (p.z - box.zMin) / box.zExtent;
    pixelX = truncateToInt16(static_cast<double>(box.screenMaxX) * tx);
    pixelY = truncateToInt16(static_cast<double>(box.screenMaxY) * ty);
    color = truncateToInt16(static_cast<double>(box.screenMaxColor) * tz);
}
