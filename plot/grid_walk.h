// The walk over a plot's grid, shared by both passes so that every grid point gets exactly the
// same accumulated values in each.
#pragma once

#include <algorithm>
#include <cmath>

#include "scene/view.h"

// A walk ends only if adding the step moves the loop value toward the bound at every magnitude
// it passes; a step that is zero, negative, NaN or below the resolution of the range's largest
// value would loop forever.
inline bool walkEnds(const AxisRange& range) {
    if (!(range.step > 0.0)) return false;
    const double largest = std::max(std::fabs(range.first), std::fabs(range.last));
    return !(largest + range.step == largest);
}

// Visits rows from yRange.last downward and, in each row, x from xRange.first upward. Both bounds
// are tested strictly and both loop values are accumulated, never computed as first + k * step:
// the rounding of the sums decides whether the value next to an excluded bound is visited.
template <typename Visit>
void walkGrid(const AxisRange& xRange, const AxisRange& yRange, Visit&& visit) {
    if (!walkEnds(xRange) || !walkEnds(yRange)) return;
    for (double y = yRange.last; yRange.first < y; y = y - yRange.step) {
        for (double x = xRange.first; x < xRange.last; x = x + xRange.step) {
            visit(x, y);
        }
    }
}
