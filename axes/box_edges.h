// Which edges of the plot's box carry the numbers, and which lie behind the surface, chosen from
// where the box's corners land on the screen (x to the right, y downward).
#pragma once

#include <array>

struct ScreenPoint {
    double x = 0.0;
    double y = 0.0;
};

// Corner i of the box is (x0 or x1, y0 or y1, z0 or z1) by bits 0, 1 and 2 of i.
using BoxCorners = std::array<ScreenPoint, 8>;

// An edge as its two corners, the first with the lower value along the edge's axis.
struct BoxEdge {
    int from = 0;
    int to = 0;
};

struct EdgeChoice {
    // The edges that carry the numbers of x, y and height: the two edges of the face lowest on
    // the screen that meet at its lowest corner (the corner nearest the person reading the
    // picture as seen from above), and the vertical edge at the left of the two corners beside
    // it, where numbers stand clear of the surface.
    BoxEdge xEdge, yEdge, zEdge;
    // On the screen, the unit direction away from the box in which each edge's ticks and
    // numbers stand.
    ScreenPoint xOut, yOut, zOut;
    // The twelve edges, those behind the surface (the three at the far corner of the lowest face)
    // first, `behindCount` of them, then those in front.
    std::array<BoxEdge, 12> edges;
    int behindCount = 3;
};

EdgeChoice chooseEdges(const BoxCorners& corners);
