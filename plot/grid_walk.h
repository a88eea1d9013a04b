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

// The values of one axis: x upward from first while below last, y downward from last while above
// first. Both bounds are tested strictly and the value is accumulated, never computed as
// first + k * step: the rounding of the sums decides whether the value next to an excluded bound
// is visited. The walk stops early when `visit` returns false.
template <typename Visit>
void walkUpward(const AxisRange& range, Visit&& visit) {
    for (double x = range.first; x < range.last; x = x + range.step) {
        if (!visit(x)) return;
    }
}
template <typename Visit>
void walkDownward(const AxisRange& range, Visit&& visit) {
    for (double y = range.last; range.first < y; y = y - range.step) {
        if (!visit(y)) return;
    }
}

// Visits rows from yRange.last downward and, in each row, x from xRange.first upward.
template <typename Visit>
void walkGrid(const AxisRange& xRange, const AxisRange& yRange, Visit&& visit) {
    if (!walkEnds(xRange) || !walkEnds(yRange)) return;
    walkDownward(yRange, [&](double y) {
        walkUpward(xRange, [&](double x) {
            visit(x, y);
            return true;
        });
        return true;
    });
}

// How many values the walk of one axis visits (x upward when `downward` is false, y downward
// otherwise), counted up to limit + 1 so that a huge walk is not walked to its end; 0 for a walk
// that would never end.
inline long long countWalk(const AxisRange& range, bool downward, long long limit) {
    if (!walkEnds(range)) return 0;
    long long n = 0;
    const auto count = [&](double) { return ++n <= limit; };
    if (downward) {
        walkDownward(range, count);
    } else {
        walkUpward(range, count);
    }
    return n;
}
