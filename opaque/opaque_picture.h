// An opaque picture of a kept mesh: hidden lines removed, or cells filled with their colours and
// the visible mesh lines drawn over them.
#pragma once

#include <cstdint>
#include <vector>

#include "opaque/screen_mesh.h"
#include "plot/engine.h"
#include "raster/canvas.h"
#include "raster/palette.h"
#include "raster/polygon_sink.h"
#include "raster/svg.h"

struct OpaqueStyle {
    bool fill = false;  // cells in their colours; otherwise in the background colour
    bool mesh = true;   // with fill: the visible mesh lines over the cells
    // The colours the picture is shown in, to choose the lines' contrasting colours over filled
    // cells; a colour number is taken by its low bits (colorMask), as a canvas takes it.
    const PaletteColor* colors = kPalette;
    int colorCount = kPaletteSize;
    // Lines that lie behind the whole surface (a framed plot's far edges of its box), drawn
    // before it where no cell covers them.
    const std::vector<Segment>* behind = nullptr;
};

// Where the picture goes; any may be null. The SVG and the segment sink get the visible pieces
// in drawing order, in the colours they are drawn in; the polygon sink gets the filled cells
// from back to front, after the lines behind the surface and before the mesh's pieces (an SVG
// picture is both `svg` and `cells`).
struct OpaqueTargets {
    Canvas* canvas = nullptr;
    SvgPicture* svg = nullptr;
    SegmentSink* segments = nullptr;
    PolygonSink* cells = nullptr;
};

// Draws the opaque picture of the mesh fitted to the limits into the frame; false, with nothing
// drawn, where plotKept would draw nothing. The segments that nothing hides are the engine's, in
// its order, so a picture where the surface hides nothing equals the see-through one. Every
// result is the same at any thread count.
bool drawOpaque(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits,
                const PictureFrame& frame, const OpaqueStyle& style, const OpaqueTargets& targets,
                int threads);
// The same in a frame of the limits' own size.
bool drawOpaque(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits,
                const OpaqueStyle& style, const OpaqueTargets& targets, int threads);

// The colour a line over a cell of colour number `color` is drawn in: the darkest of the colours
// over a light one, the lightest over a dark one.
int16_t contrastingColor(int16_t color, const PaletteColor* colors, int count);
