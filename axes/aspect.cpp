// Scaling folded into the view: each column of the rotation times its axis's scale, the eye
// offset divided by it and moved by the centre.
#include "axes/aspect.h"

#include <algorithm>
#include <cmath>

ViewTransform fitView(const ViewTransform& view, const DataBox& box, const Aspect& aspect) {
    const double extents[3] = {box.x1 - box.x0, box.y1 - box.y0, box.z1 - box.z0};
    const double centres[3] = {box.x0 / 2.0 + box.x1 / 2.0, box.y0 / 2.0 + box.y1 / 2.0,
                               box.z0 / 2.0 + box.z1 / 2.0};
    const double proportions[3] = {aspect.x, aspect.y, aspect.z};
    double scales[3];
    for (int j = 0; j < 3; ++j) {
        const double extent = extents[j] > 0.0 && std::isfinite(extents[j]) ? extents[j] : 1.0;
        scales[j] = proportions[j] / extent;
    }
    ViewTransform fitted = view;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) fitted.matrix[3 * i + j] = view.matrix[3 * i + j] * scales[j];
    }
    fitted.eyeOffset =
        Point3{view.eyeOffset.x / scales[0] - centres[0], view.eyeOffset.y / scales[1] - centres[1],
               view.eyeOffset.z / scales[2] - centres[2]};
    return fitted;
}

double fittedMagnitude(const Aspect& aspect) {
    return std::hypot(aspect.x / 2.0, aspect.y / 2.0, aspect.z / 2.0);
}
