// Where filled polygons go: the vector pictures take an opaque picture's cells through it.
#pragma once

class PolygonSink {
public:
    virtual ~PolygonSink() = default;
    // Fills a polygon of `corners` points (x, y pairs in pixels, pixel k covering [k, k + 1))
    // in the colour, over what was painted before. A run of polygons of one colour may share
    // one path filled by the non-zero rule, so polygons must be wound the same way where they
    // overlap.
    virtual void addPolygon(int color, const double* xy, int corners) = 0;
};
