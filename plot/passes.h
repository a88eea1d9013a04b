// The two passes of the plotter: measure the projected surface, then draw its mesh.
#pragma once

#include <cstdint>

#include "device/graphics_device.h"
#include "plot/surface_plot.h"

// Evaluates and projects every grid point once, widens the box with it and fits the box to the
// screen. Returns 1 when the drawing pass may run, 0 when the box has a zero extent or the grid
// has no point.
int16_t measureSurface(SurfacePlot& plot, int16_t maxX, int16_t maxY, int16_t maxColor);

// Draws two segments per grid cell through the device, rows from yRange.last downward: later
// rows cover earlier ones where they overlap. Reads the plot, changes nothing in it.
void drawSurface(const SurfacePlot& plot, GraphicsDevice& device);
