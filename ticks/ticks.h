// Ticks that people choose: round values inside a range and the shortest texts that tell them
// apart, for the numbers along a plot's axes and its colour key.
#pragma once

#include <string>
#include <vector>

struct Tick {
    double value;
    std::string text;
};

// At most `most` ticks (at least 2 asked for) at multiples of one step of 1, 2, 2.5 or 5 times a
// power of ten, every one inside [low, high] (the ends in either order), with the smallest step
// that keeps their number within `most`; so 3 or more for most = 8 on any range of non-zero
// width. The step's decimal exponent writes every text: "0.5", "1", "-2.5", "0" (never "-0");
// when the largest magnitude is 1e5 or more, or below 1e-3, all of them are written as "1e6",
// "2.5e-4". A range of zero width (or one too narrow for doubles to tell ticks apart) gets one
// tick at its middle, written in the shortest form that reads back as that double; a range with
// an end that is not finite gets none.
std::vector<Tick> chooseTicks(double low, double high, int most = 8);

// A range widened for a box and ticks when it has no width: [v - |v| / 10, v + |v| / 10], or
// [-1, 1] around 0; any other range is returned in increasing order.
void widenFlatRange(double& low, double& high);
