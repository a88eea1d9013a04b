// The fitted view projects a data point where the plain view projects the scaled point.
#include "axes/aspect.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Aspect, FoldsTheBoxsScaleIntoTheView) {
    const DataBox box{-6.0, 6.0, 0.0, 2000.0, -0.001, 0.003};
    const Aspect aspect{1.0, 1.0, 0.75};
    const ViewTransform view = makeView(30.0, 180.0, 150.0, 12.0);
    const ViewTransform fitted = fitView(view, box, aspect);
    // Two opposite corners of the box and a point inside it.
    const double points[][3] = {{-6.0, 0.0, -0.001}, {6.0, 2000.0, 0.003}, {1.5, 700.0, 0.0}};
    for (const auto& p : points) {
        // Each coordinate is taken from the box's centre and multiplied by aspect over extent: y =
        // 700 gives (700 - 1000) / 2000 = -0.15, and the corners' heights become -0.375 and 0.375.
        const Point3 scaled{(p[0] - 0.0) * (1.0 / 12.0), (p[1] - 1000.0) * (1.0 / 2000.0),
                            (p[2] - 0.001) * (0.75 / 0.004)};
        const Point3 expected = projectPoint(view, scaled);
        const Point3 got = projectPoint(fitted, Point3{p[0], p[1], p[2]});
        EXPECT_NEAR(got.x, expected.x, 1e-9);
        EXPECT_NEAR(got.y, expected.y, 1e-9);
        EXPECT_EQ(got.z, p[2]);  // colours follow the data's own heights
    }
}

// The heights run from 5 to 5, so dividing by their extent would put an infinity or NaN into the
// view; only finiteness is checked, not the scale chosen.
TEST(Aspect, TakesAFlatExtentAsOne) {
    const DataBox flat{0.0, 1.0, 0.0, 1.0, 5.0, 5.0};
    const ViewTransform fitted = fitView(makeView(30.0, 180.0, 150.0, 12.0), flat, Aspect{});
    for (double m : fitted.matrix) EXPECT_TRUE(std::isfinite(m));
    EXPECT_TRUE(std::isfinite(fitted.eyeOffset.z));
}
