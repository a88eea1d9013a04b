// Bounding box operations and the screen mapping.
#include "plot/surface_plot.h"

#include <cmath>

void includePoint(BoundingBox& box, const Point3& p) {
    if (box.firstPoint != 0) {
        box.firstPoint = 0;
        box.xMax = box.xMin = p.x;
        box.yMax = box.yMin = p.y;
        box.zMax = box.zMin = p.z;
        return;
    }
    // A maximum survives only when strictly greater, a minimum is replaced on equality: the
    // comparisons are written this way so that a NaN coordinate behaves the same on every build.
    if (!(box.xMax > p.x)) box.xMax = p.x;
    if (box.xMin >= p.x) box.xMin = p.x;
    if (!(box.yMax > p.y)) box.yMax = p.y;
    if (box.yMin >= p.y) box.yMin = p.y;
    if (!(box.zMax > p.z)) box.zMax = p.z;
    if (box.zMin >= p.z) box.zMin = p.z;
}

namespace {
bool isZeroExtent(double extent) { return extent == 0.0 || std::isnan(extent); }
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

int16_t truncateToInt16(double value) {
    // Almost every value fits an int32, where the cast truncates toward zero by itself; the
    // comparison is also false for NaN, which takes the careful path.
    if (std::fabs(value) < 2147483648.0) {
        const auto low = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(value)));
        return static_cast<int16_t>(low < 32768u ? static_cast<int32_t>(low)
                                                 : static_cast<int32_t>(low) - 65536);
    }
    if (!std::isfinite(value)) return 0;
    // Beyond 2^53 every double is an integer, and fmod is exact, so this keeps the low 16 bits.
    const double wrapped = std::fmod(std::trunc(value), 65536.0);  // in (-65536, 65536)
    return truncateToInt16(wrapped);
}

void toScreen(const BoundingBox& box, const Point3& p, int16_t& pixelX, int16_t& pixelY,
              int16_t& color) {
    const double tx = (p.x - box.xMin) / box.xExtent;
    const double ty = (p.y - box.yMin) / box.yExtent;
    const double tz = (p.z - box.zMin) / box.zExtent;
    pixelX = truncateToInt16(box.screenMaxX * tx);
    pixelY = truncateToInt16(box.screenMaxY * ty);
    color = truncateToInt16(box.screenMaxColor * tz);
}
