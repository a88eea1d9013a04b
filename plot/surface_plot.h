// The plot job: grid, view and surface, and the bounding box that carries the screen fit from
// the measuring pass to the drawing pass.
#pragma once

#include <cstdint>

#include "scene/point3.h"
#include "scene/view.h"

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

// Widens the box by a projected point (X, Y, height).
void includePoint(BoundingBox& box, const Point3& p);

// Sets the extents and stores the screen limits, whatever the result. Returns 1 when the box
// can be drawn, 0 when an extent is zero or NaN, or when no point was ever included.
int16_t fitToScreen(BoundingBox& box, int16_t maxX, int16_t maxY, int16_t maxColor);

// Maps a projected point linearly onto the screen: the smallest Y goes to row 0 (the top row) and
// nothing is clamped, so a point outside the box lands outside the screen or the colour range.
void toScreen(const BoundingBox& box, const Point3& p, int16_t& pixelX, int16_t& pixelY,
              int16_t& color);

// Truncation toward zero keeping the low 16 bits, defined for every double: NaN and infinities
// give 0, any other value wraps exactly as a 16-bit register would.
int16_t truncateToInt16(double value);
