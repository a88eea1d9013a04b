// A point in surface or picture space: (x, y, height) before projection, (X, Y, height) after.
#pragma once

struct Point3 {
    double x;
    double y;
    double z;
};

// A height function z = f(x, y). Every instance is pure: the drawing pass evaluates the surface
// again and relies on getting exactly the heights that the measuring pass saw.
using SurfaceFunction = double (*)(double x, double y);
