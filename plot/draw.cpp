// The drawing pass: each grid point is the near corner of a cell whose row and column segments
// end at the next point of the row.
#include <algorithm>

#include "plot/grid_walk.h"
#include "plot/passes.h"

void drawSurface(const SurfacePlot& plot, GraphicsDevice& device) {
    // Local copies: the device could, as far as the compiler knows, change the plot, so without
    // them no corner could be mapped before the previous drawLine returned.
    const ViewTransform view = plot.view;
    const BoundingBox box = plot.box;
    const SurfaceFunction surface = plot.surface;
    const double xStep = plot.xRange.step;
    const double yStep = plot.yRange.step;

    walkGrid(plot.xRange, plot.yRange, [&](double x, double y) {
        // y1 is a sum, while the previous row's y was a difference: they may differ in the last
        // bits, and y1 is used as computed.
        const double x1 = x + xStep;
        const double y1 = y + yStep;
        const double z0 = surface(x, y);
        const double z1 = surface(x1, y);
        const double z2 = surface(x1, y1);

        // Every corner is projected afresh, P0 included, although it is the previous cell's P1:
        // nothing is carried from one cell to the next.
        int16_t px0, py0, c0, px1, py1, c1, px2, py2, c2;
        toScreen(box, projectPoint(view, Point3{x, y, z0}), px0, py0, c0);
        toScreen(box, projectPoint(view, Point3{x1, y, z1}), px1, py1, c1);
        device.drawLine(std::min(c0, c1), px0, py0, px1, py1);
        toScreen(box, projectPoint(view, Point3{x1, y1, z2}), px2, py2, c2);
        device.drawLine(std::min(c2, c1), px2, py2, px1, py1);
    });
}
