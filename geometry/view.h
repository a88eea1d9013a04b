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

// Perspective projection of the picture coordinates, written once for any number type with
// element-wise double arithmetic: double, and the pairs of doubles with which the drawing pass
// projects two corners at a time. Each sum is formed left to right, and the quotient comes
// before the product; per element the operations are those of double arithmetic, so a point
// gets the same bits either way.
template <typename Number>
inline void projectCoordinates(const ViewTransform& view, Number x, Number y, Number z,
                               Number& pictureX, Number& pictureY) {
    const double* m = view.matrix;
    const Number qx = x + view.eyeOffset.x;
    const Number qy = y + view.eyeOffset.y;
    const Number qz = z + view.eyeOffset.z;
    const Number a = qx * m[0] + qy * m[1] + qz * m[2];
    const Number b = qx * m[3] + qy * m[4] + qz * m[5];
    const Number c = qx * m[6] + qy * m[7] + qz * m[8];
    pictureX = view.distance * (a / b);
    pictureY = view.distance * (c / b);
}

// Perspective projection: (X, Y, z) with the height z unchanged. The depth is not checked.
inline Point3 projectPoint(const ViewTransform& view, const Point3& p) {
    Point3 projected{0.0, 0.0, p.z};
    projectCoordinates(view, p.x, p.y, p.z, projected.x, projected.y);
    return projected;
}
