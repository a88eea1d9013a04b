// Scene constants and the plot routine that each menu choice runs.
#include "scene/scenes.h"

#include "plot/passes.h"
#include "scene/surfaces.h"

// One scene per line, in the order of the fields.
// clang-format off
const SceneDefinition sineCosineScene{
    sinCos, 45.0, 210.0, 15.0, 100.0, {-2.0, 2.0, 0.05}, {-2.0, 2.0, 0.05}};
const SceneDefinition normalProductScene{
    normalProduct, 30.0, 180.0, 60.0, 100.0, {-2.0, 2.0, 0.05}, {-6.0, 6.0, 0.05}};
const SceneDefinition mandelbrotScene{
    mandelbrotCount, 80.0, 190.0, 230.0, 1314.15, {-2.0, 2.0, 0.0125}, {-2.0, 2.0, 0.0125}};
// clang-format on

int16_t plotScene(const SceneDefinition& scene, int16_t maxX, int16_t maxY, int16_t maxColor,
                  GraphicsDevice& device) {
    // Every call owns its records, so plotting a scene twice draws the same lines twice.
    const AxisRange xRange = scene.xRange;
    const AxisRange yRange = scene.yRange;
    const ViewTransform view = makeView(scene.elevation, scene.roll, scene.azimuth, scene.distance);
    SurfacePlot plot{xRange, yRange, view, BoundingBox{}, scene.surface};
    if (measureSurface(plot, maxX, maxY, maxColor) != 0) drawSurface(plot, device);
    return 0;
}
