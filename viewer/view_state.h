// The view the viewer shows: the three angles in degrees and the projection distance, and how
// it is written so that the render tool reads back the very same doubles.
#pragma once

#include <string>

#include "geometry/view.h"

struct ViewState {
    double elevation;  // degrees
    double roll;       // degrees
    double azimuth;    // degrees
    double distance;
};

inline ViewTransform toTransform(const ViewState& v) {
    return makeView(v.elevation, v.roll, v.azimuth, v.distance);
}

// The shortest decimal that reads back as the same double ("5", "-355", "110.00000000000001").
std::string shortestText(double value);

// "--view=E,R,A,D", each number in its shortest round-trip form.
std::string viewArgument(const ViewState& view);

inline bool operator==(const ViewState& a, const ViewState& b) {
    return a.elevation == b.elevation && a.roll == b.roll && a.azimuth == b.azimuth &&
           a.distance == b.distance;
}
inline bool operator!=(const ViewState& a, const ViewState& b) {
    return !(a == b);
}
