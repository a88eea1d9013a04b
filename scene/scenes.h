// The three scenes: a surface, a grid and a view each, and the routine that plots one of them.
#pragma once

#include <cstdint>

#include "device/graphics_device.h"
#include "geometry/point3.h"
#include "geometry/view.h"

struct SceneDefinition {
    SurfaceFunction surface;
    double elevation;  // degrees
    double roll;       // degrees
    double azimuth;    // degrees
    double distance;
    AxisRange xRange;  // first argument of the surface, walked by the inner loop
    AxisRange yRange;  // second argument, walked by the outer loop
};

extern const SceneDefinition sineCosineScene;     // scene a
extern const SceneDefinition normalProductScene;  // scene b
extern const SceneDefinition mandelbrotScene;     // scene c

// Builds fresh ranges, view and plot from the definition, measures and, if the box can be drawn,
// draws on the device. Always returns 0.
int16_t plotScene(const SceneDefinition& scene, int16_t maxX, int16_t maxY, int16_t maxColor,
                  GraphicsDevice& device);
