// The walk over a plot's grid, shared by both passes so that every grid point gets exactly the
// same accumulated values in each.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The values of one axis, a value at a time, so that a walk can be paused and taken up again: x
// upward from first while below last, y downward from last while above first. Both bounds are
// tested strictly and the value is accumulated, never computed as first + k * step: the rounding
// of the sums decides whether the value next to an excluded bound is visited. Every walk here is
// one of these two.
struct UpwardWalk {
    explicit UpwardWalk(const AxisRange& r) : range(r), value(r.first) {}
    bool more() const { return value < range.last; }
    void advance() { value = value + range.step; }
    AxisRange range;
    double value;
};
struct DownwardWalk {
    explicit DownwardWalk(const AxisRange& r) : range(r), value(r.last) {}
    bool more() const { return range.first < value; }
    void advance() { value = value - range.step; }
    AxisRange range;
    double value;
};

// The same walks handing each value to `visit`; they stop early when it returns false.
template <typename Visit>
void walkUpward(const AxisRange& range, Visit&& visit) {
    for (UpwardWalk walk(range); walk.more(); walk.advance()) {
        if (!visit(walk.value)) return;
    }
}
template <typename Visit>
void walkDownward(const AxisRange& range, Visit&& visit) {
    for (DownwardWalk walk(range); walk.more(); walk.advance()) {
        if (!visit(walk.value)) return;
    }
}

// The rows of the drawing pass, y downward, each with the y of its cells' far corner P2: y +
// step as computed, which is usually bit for bit the row visited before (whose points then serve
// again) but may differ from it in the last bits.
struct CellRow {
    double y;
    double above;
    bool aboveIsPrevious;
};
class CellRowWalk {
public:
    explicit CellRowWalk(const AxisRange& yRange) : walk_(yRange) {}
    // The next row into `row`; false after the last.
    bool next(CellRow& row) {
        if (!walk_.more()) return false;
        const double y = walk_.value;
        const double above = y + walk_.range.step;
        row = {y, above, havePrevious_ && std::memcmp(&previous_, &above, sizeof above) == 0};
        previous_ = y;
        havePrevious_ = true;
        walk_.advance();
        return true;
    }

private:
    DownwardWalk walk_;
    double previous_ = 0.0;
    bool havePrevious_ = false;
};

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
