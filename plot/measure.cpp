// The measuring pass: one surface call and one projection per grid point, nothing stored.
#include "plot/grid_walk.h"
#include "plot/passes.h"

int16_t measureSurface(SurfacePlot& plot, int16_t maxX, int16_t maxY, int16_t maxColor) {
    walkGrid(plot.xRange, plot.yRange, [&plot](double x, double y) {
        const double z = plot.surface(x, y);
        const Point3 projected = projectPoint(plot.view, Point3{x, y, z});
        includePoint(plot.box, projected);
    });
    return fitToScreen(plot.box, maxX, maxY, maxColor);
}
