// The screen fit of the bounding box, and the rare wide case of the 16-bit truncation; the
// per-point operations are inline in the header.
#include "plot/surface_plot.h"

#include <cmath>

namespace {
bool isZeroExtent(double extent) {
    return extent == 0.0 || std::isnan(extent);
}
}  // namespace

int16_t fitToScreen(BoundingBox& box, int16_t maxX, int16_t maxY, int16_t maxColor) {
    box.screenMaxX = maxX;
    box.screenMaxY = maxY;
    box.screenMaxColor = maxColor;
    if (box.firstPoint != 0) {
        // An empty grid: the bounds were never set, so there is nothing to measure or draw.
        box.xExtent = box.yExtent = box.zExtent = 0.0;
        return 0;
    }
    box.xExtent = box.xMax - box.xMin;
    box.yExtent = box.yMax - box.yMin;
    box.zExtent = box.zMax - box.zMin;
    if (isZeroExtent(box.xExtent)) return 0;
    if (isZeroExtent(box.yExtent)) return 0;
    if (isZeroExtent(box.zExtent)) return 0;
    return 1;
}

int16_t truncateWideToInt16(double value) {
    if (!std::isfinite(value)) return 0;
    // Beyond 2^53 every double is an integer, and fmod is exact, so this keeps the low 16 bits.
    const double wrapped = std::fmod(std::trunc(value), 65536.0);  // in (-65536, 65536)
    return truncateToInt16(wrapped);
}
