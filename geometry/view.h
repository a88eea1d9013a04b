// View transform: angles in degrees to a rotation, a projection distance and an eye offset.
#pragma once

#include "geometry/point3.h"

// One axis of the sampling grid. The passes walk x upward from `first` and y downward from
// `last`, accumulating the step, so `step` must be positive for a walk to end.
struct AxisRange {
    double first;
    double last;
    double step;
};

struct ViewTransform {
    // Row by row: row 0 is the picture X axis, row 1 the line of sight, row 2 the picture Y axis.
    double matrix[9];
    double distance;
    // distance times row 1: added to a surface point before rotation, so that the surface
    // origin lies at depth `distance`.
    Point3 eyeOffset;
};

// Reduces the angle into [0, 360) by repeated subtraction or addition of 360 and converts it with
// the six-digit factor 0.0174533, not pi/180. A NaN or infinite angle gives NaN; a huge angle is
// first brought near the range with fmod so the reduction always ends.
double angleToRadians(double degrees);

ViewTransform makeView(double elevation, double roll, double azimuth, double distance);

// Perspective projection: (X, Y, z) with the height z unchanged. Each sum is formed left to
// right, and the quotient comes before the product. The depth is not checked.
inline Point3 projectPoint(const ViewTransform& view, const Point3& p) {
    const double* m = view.matrix;
    const double qx = p.x + view.eyeOffset.x;
    const double qy = p.y + view.eyeOffset.y;
    const double qz = p.z + view.eyeOffset.z;
    const double a = qx * m[0] + qy * m[1] + qz * m[2];
    const double b = qx * m[3] + qy * m[4] + qz * m[5];
    const double c = qx * m[6] + qy * m[7] + qz * m[8];
    return Point3{view.distance * (a / b), view.distance * (c / b), p.z};
}
