// The colour table of a picture: its background, the surface's colours from the palette or a
// colour map, and, for a framed plot, one more colour for the frame's lines and texts.
#pragma once

#include <vector>

#include "axes/frame_layout.h"
#include "raster/palette.h"
#include "render/render_options.h"

struct PlotColors {
    std::vector<PaletteColor> table;  // every colour number the picture uses, 0 the background
    FrameColorNumbers frame;          // where the frame and the surface find theirs
};

// The bare screen: the 16 palette colours or the 256 of the map, entry 0 the background (so
// black with the default map is exactly the table of the scenes). A framed plot: the
// background, then the surface's colours (palette colours 1 to 15, or 254 steps of the map), then
// the frame's colour, white on a dark background and black on a light one. On a light
// background the surface keeps its contrast: the palette's light half is darkened, and the map
// runs the other way round, from light at the low end to dark at the high end.
PlotColors choosePlotColors(const RenderOptions& options);
