// The walk over a plot's grid, shared by both passes so that every grid point gets exactly the
// same accumulated values in each.
#pragma once

#include <algorithm>
#include <cmath>

#include "geometry/view.h"

// A walk ends only if adding the step moves every value it can reach toward the bound. Those
// values lie within the range's largest magnitude, and the one that moves least is the power of
// two that starts that magnitude's binade: its last mantissa bit is 0, so a step of exactly half
// its spacing rounds back to it. A step that moves that value moves all others. A zero, negative
// or NaN step never ends, nor does a walk from or toward an infinite bound; a NaN bound fails the
// first test and visits nothing.
inline bool walkEnds(const AxisRange& range) {
    if (!(range.step > 0.0)) return false;
    if (std::isnan(range.first) || std::isnan(range.last)) return true;
    const double largest = std::max(std::fabs(range.first), std::fabs(range.last));
    if (!std::isfinite(largest)) return false;
    if (largest == 0.0) return true;
    int exponent = 0;
    std::frexp(largest, &exponent);
    const double binadeStart = std::ldexp(0.5, exponent);
    return binadeStart + range.step != binadeStart;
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
