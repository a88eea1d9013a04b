// The measuring pass: one surface call and one projection per grid point, nothing stored.
#include "plot/grid_walk.h"
#include "plot/passes.h"

int16_t measureSurface(SurfacePlot& plot, int16_t maxX, int16_t maxY, int16_t maxColor) {
    // The box is widened in a local copy and stored back at the end: the surface function could,
    // as far as the compiler knows, read or change the plot, so working on the plot itself would
    // store and reload the box around every call.
    const ViewTransform view = plot.view;
    const SurfaceFunction surface = plot.surface;
    BoundingBox box = plot.box;
    walkGrid(plot.xRange, plot.yRange, [&](double x, double y) {
        const double z = surface(x, y);
        includePoint(box, projectPoint(view, Point3{x, y, z}));
    });
    const int16_t result = fitToScreen(box, maxX, maxY, maxColor);
    plot.box = box;
    return result;
}
