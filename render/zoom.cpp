// Zoomed limits and the whole-pixel shift that keeps the picture's centre.
#include "render/zoom.h"

#include <algorithm>
#include <cmath>

namespace {
// Computes enlarged limits and a shift for each axis, then applies the shift to finished segments.
// zoomLimits has to come first, as ZoomedSink and ZoomedDevice only subtract the shifts held in
// their Zoom. Nothing is clipped here, so shifted pixels may be negative or lie past the picture.
constexpr int kLargestLimit = INT16_MAX;

// With limit 639, zoom 2 gives 1278 and shift 319; zoom 0.5 gives 319.5, rounded to 320, and shift
// -160. The range test must precede the cast, which is undefined for values outside int16_t.
bool zoomOne(int16_t limit, double zoom, int16_t& zoomed, int& shift) {
    const double scaled = std::round(zoom * static_cast<double>(limit));
    if (!(scaled >= 1.0 && scaled <= kLargestLimit)) return false;
    zoomed = static_cast<int16_t>(scaled);
    const int growth = zoomed - limit;
    // Half the growth, rounded down also when it is negative.
    shift = growth >= 0 ? growth / 2 : -((1 - growth) / 2);
    return true;
}

int16_t shifted(int16_t value, int shift) {
    return static_cast<int16_t>(value - shift);
}
}  // namespace

bool zoomLimits(PlotLimits limits, double zoom, Zoom& result) {
    if (!std::isfinite(zoom) || zoom <= 0.0) return false;
    // Filled aside, so result stays untouched when either axis fails.
    Zoom z;
    z.limits = limits;
    if (!zoomOne(limits.maxX, zoom, z.limits.maxX, z.shiftX) ||
        !zoomOne(limits.maxY, zoom, z.limits.maxY, z.shiftY)) {
        return false;
    }
    result = z;
    return true;
}

double largestZoom(PlotLimits limits) {
    // The 1 keeps the divisor above zero when both limits are 0.
    const int16_t larger = std::max<int16_t>({limits.maxX, limits.maxY, int16_t{1}});
    return std::min(kMaxZoom, kLargestLimit / static_cast<double>(larger));
}

void ZoomedSink::draw(const Segment* segments, size_t count) {
    if (zoom_.shiftX == 0 && zoom_.shiftY == 0) {
        next_.draw(segments, count);
        return;
    }
    // One batch in, one batch out: a sink may spread a large batch over threads.
    buffer_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        buffer_[i] = {s.color, shifted(s.x1, zoom_.shiftX), shifted(s.y1, zoom_.shiftY),
                      shifted(s.x2, zoom_.shiftX), shifted(s.y2, zoom_.shiftY)};
    }
    next_.draw(buffer_.data(), count);
}

void ZoomedDevice::drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    next_.drawLine(color, shifted(x1, zoom_.shiftX), shifted(y1, zoom_.shiftY),
                   shifted(x2, zoom_.shiftX), shifted(y2, zoom_.shiftY));
}
