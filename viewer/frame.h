// One frame of the viewer: the kept heights plotted at a view into a canvas of the display's size.
#pragma once

#include <string>

#include "plot/engine.h"
#include "raster/canvas.h"
#include "viewer/view_state.h"

// Makes `canvas` width x height and black, then plots the mesh into it with the limits width - 1,
// height - 1 and 15, in the 16 screen colours. False, with the canvas left black, when the
// picture has no extent to fit.
bool drawFrame(const KeptMesh& mesh, const ViewState& view, int width, int height, Canvas& canvas,
               const EngineOptions& options = {});

// The same frame as an SVG drawing of width x height pixels: the same segments in drawing order,
// in the 16 screen colours.
std::string drawSvgFrame(const KeptMesh& mesh, const ViewState& view, int width, int height,
                         const EngineOptions& options = {});
