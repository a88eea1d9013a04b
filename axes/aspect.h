// The box a plot is drawn in: the data's extents, and a view that gives the box the proportions
// asked for instead of the data's own units.
#pragma once

#include "geometry/view.h"

// The extents of what is drawn, in the data's units.
struct DataBox {
    double x0 = 0.0, x1 = 0.0;
    double y0 = 0.0, y1 = 0.0;
    double z0 = 0.0, z1 = 0.0;
};

// The box's proportions along x, y and height; all positive.
struct Aspect {
    double x = 1.0, y = 1.0, z = 0.75;
};

// A view that projects a data point p exactly where `view` projects the point of the box scaled
// to the proportions and centred on the origin: ((p.x - cx) sx, (p.y - cy) sy, (p.z - cz) sz)
// with s = proportion / extent. The height handed on for colours stays the data's own. An extent
// of zero is taken as 1.
ViewTransform fitView(const ViewTransform& view, const DataBox& box, const Aspect& aspect);

// The largest magnitude of the box's corners once scaled to the proportions: what the default
// view's distance is measured from.
double fittedMagnitude(const Aspect& aspect);
