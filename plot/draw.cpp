// The drawing pass: each grid point is the near corner of a cell whose row and column segments
// end at the next point of the row.
#include <algorithm>

#include "plot/grid_walk.h"
#include "plot/passes.h"

namespace {
// Two doubles side by side: P1 and P2 of a cell are projected and mapped together, so that
// their divisions run as pairs. Each element gets exactly the double operations of one point.
using DoublePair = double __attribute__((vector_size(16)));
}  // namespace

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
        int16_t px0, py0, c0;
        toScreen(box, projectPoint(view, Point3{x, y, z0}), px0, py0, c0);
        const DoublePair cornerX = {x1, x1}, cornerY = {y, y1}, cornerZ = {z1, z2};
        DoublePair pictureX, pictureY, screenX, screenY, screenColor;
        projectCoordinates(view, cornerX, cornerY, cornerZ, pictureX, pictureY);
        screenCoordinates(box, pictureX, pictureY, cornerZ, screenX, screenY, screenColor);
        const int16_t px1 = truncateToInt16(screenX[0]), px2 = truncateToInt16(screenX[1]);
        const int16_t py1 = truncateToInt16(screenY[0]), py2 = truncateToInt16(screenY[1]);
        const int16_t c1 = truncateToInt16(screenColor[0]), c2 = truncateToInt16(screenColor[1]);

        device.drawLine(std::min(c0, c1), px0, py0, px1, py1);
        device.drawLine(std::min(c2, c1), px2, py2, px1, py1);
    });
}
