// The face lowest on the screen is the floor as a person reads the picture, whichever way the
// view turns it; its lowest corner is nearest them and its highest corner farthest.
#include "axes/box_edges.h"

#include <cmath>

namespace {
ScreenPoint direction(const ScreenPoint& from, const ScreenPoint& to, ScreenPoint fallback) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 1e-9)) return fallback;
    return {dx / length, dy / length};
}

BoxEdge edgeOf(int a, int b) {
    return a < b ? BoxEdge{a, b} : BoxEdge{b, a};
}
}  // namespace

EdgeChoice chooseEdges(const BoxCorners& c) {
    // The floor: the z face whose corners lie lower on the screen on average.
    double low = 0.0, high = 0.0;
    for (int i = 0; i < 4; ++i) {
        low += c[static_cast<size_t>(i)].y;
        high += c[static_cast<size_t>(i + 4)].y;
    }
    const int floorBit = high > low ? 4 : 0;
    int front = floorBit;
    for (int i = floorBit; i < floorBit + 4; ++i) {
        if (c[static_cast<size_t>(i)].y > c[static_cast<size_t>(front)].y) front = i;
    }
    const int back = front ^ 3;
    const int besideX = front ^ 1;  // along x from the front corner
    const int besideY = front ^ 2;
    const auto at = [&](int i) { return c[static_cast<size_t>(i)]; };

    EdgeChoice choice;
    choice.xEdge = edgeOf(front, besideX);
    choice.yEdge = edgeOf(front, besideY);
    const int side = at(besideX).x <= at(besideY).x ? besideX : besideY;
    choice.zEdge = edgeOf(side, side ^ 4);
    // Ticks of the x edge point away from the box along y, those of y along x.
    choice.xOut = direction(at(besideY), at(front), {0.0, 1.0});
    choice.yOut = direction(at(besideX), at(front), {0.0, 1.0});
    // The height's numbers stand to the left of the left one of the two side corners.
    choice.zOut = {-1.0, 0.0};

    // Behind: the floor's two edges at its far corner and the vertical edge there.
    int n = 0;
    choice.edges[static_cast<size_t>(n++)] = edgeOf(back, back ^ 1);
    choice.edges[static_cast<size_t>(n++)] = edgeOf(back, back ^ 2);
    choice.edges[static_cast<size_t>(n++)] = edgeOf(back, back ^ 4);
    for (int i = 0; i < 8; ++i) {
        for (int bit = 1; bit <= 4; bit <<= 1) {
            const int j = i ^ bit;
            if (j < i) continue;
            if (i == back || j == back) continue;  // one of the three behind
            choice.edges[static_cast<size_t>(n++)] = edgeOf(i, j);
        }
    }
    return choice;
}
