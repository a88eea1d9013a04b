// The view the viewer shows: the three angles in degrees, the projection distance and the zoom of
// the fitted picture, and how they are written so that the render tool reads back the very same
// doubles.
#pragma once

#include <string>

#include "geometry/view.h"
#include "text/decimal.h"

struct ViewState {
    double elevation;  // degrees
    double roll;       // degrees
    double azimuth;    // degrees
    double distance;
    double zoom = 1.0;
    // Opaque surfaces, as the render tool's --hidden, --fill and --no-mesh.
    bool hidden = false;
    bool fill = false;
    bool mesh = true;
    // A readable plot's axes and colour key, where the plot has them.
    bool axes = true;
};

inline ViewTransform toTransform(const ViewState& v) {
    return makeView(v.elevation, v.roll, v.azimuth, v.distance);
}

// "--view=E,R,A,D", each number in its shortest round-trip form.
std::string viewArgument(const ViewState& view);
// "--zoom=Z" likewise, or "" for the zoom 1, which the render tool takes without it.
std::string zoomArgument(const ViewState& view);
// The opaque surface's flags: "--hidden", "--fill", "--no-mesh" (only with --fill), each that
// applies with a space before it, or "" for the see-through mesh.
std::string opaqueArguments(const ViewState& view);

inline bool operator==(const ViewState& a, const ViewState& b) {
    return a.elevation == b.elevation && a.roll == b.roll && a.azimuth == b.azimuth &&
           a.distance == b.distance && a.zoom == b.zoom && a.hidden == b.hidden &&
           a.fill == b.fill && a.mesh == b.mesh && a.axes == b.axes;
}
inline bool operator!=(const ViewState& a, const ViewState& b) {
    return !(a == b);
}
