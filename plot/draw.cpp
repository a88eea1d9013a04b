// The drawing pass: each grid point is the near corner of a cell whose row and column segments
// end at the next point of the row. Corners are recomputed, never stored.
#include <algorithm>

#include "plot/grid_walk.h"
#include "plot/passes.h"

void drawSurface(const SurfacePlot& plot, GraphicsDevice& device) {
    const double xStep = plot.xRange.step;
    const double yStep = plot.yRange.step;
    walkGrid(plot.xRange, plot.yRange, [&](double x, double y) {
        // x1 is formed as the walk forms its next x, so P1 is exactly the next cell's P0. y1 is a
        // sum, while the previous row's y was a difference: they may differ in the last bits,
        // and y1 is used as computed.
        const double x1 = x + xStep;
        const double y1 = y + yStep;
        const double z0 = plot.surface(x, y);
        const double z1 = plot.surface(x1, y);
        const double z2 = plot.surface(x1, y1);

        int16_t px0, py0, c0, px1, py1, c1;
        toScreen(plot.box, projectPoint(plot.view, Point3{x, y, z0}), px0, py0, c0);
        toScreen(plot.box, projectPoint(plot.view, Point3{x1, y, z1}), px1, py1, c1);
        device.drawLine(std::min(c0, c1), px0, py0, px1, py1);
        toScreen(plot.box, projectPoint(plot.view, Point3{x1, y1, z2}), px0, py0, c0);
        device.drawLine(std::min(c0, c1), px0, py0, px1, py1);
    });
}
