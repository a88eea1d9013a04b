// One frame of the viewer: the kept heights plotted at a view into a canvas of the display's size.
#pragma once

#include <string>

#include "plot/engine.h"
#include "raster/canvas.h"
#include "raster/palette.h"
#include "viewer/view_state.h"

// The colours of a frame, as the render tool's --colors gives them: 16, the screen colours, or
// 256, colour numbers 0 to 255 through the inferno map.
struct FrameColors {
    const PaletteColor* palette;
    int count;
};
FrameColors frameColors(int count);

// Makes `canvas` width x height and black, then plots the mesh into it with the limits width - 1,
// height - 1 and count - 1 (15 or 255), colour numbers masked to as many colours. False, with the
// canvas left black, when the picture has no extent to fit.
bool drawFrame(const KeptMesh& mesh, const ViewState& view, int width, int height, Canvas& canvas,
               const EngineOptions& options = {}, int colors = 16);

// The same frame as an SVG drawing of width x height pixels: the same segments in drawing order,
// in the same colours.
std::string drawSvgFrame(const KeptMesh& mesh, const ViewState& view, int width, int height,
                         const EngineOptions& options = {}, int colors = 16);
