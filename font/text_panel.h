// Lines of text shown over a picture in a box of their own: the viewer's list of keys.
#pragma once

#include <string>
#include <vector>

#include "font/glyph_cache.h"
#include "raster/canvas.h"

// Fills a box at the canvas's top-left corner (a margin of half a line from its edges) with
// `paper` and sets every line in it, one under the other, in `ink`, at `pixelSize` (0: a size
// that follows the canvas, as the plots' numbers do). Each line is outside text shown as it is
// (text/display_text.h); what does not fit the canvas is cut. Returns where the box is: its
// top-left corner, width and height (as drawn before any cut).
struct PanelBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
PanelBox drawTextPanel(CanvasView canvas, GlyphCache& cache, const std::vector<std::string>& lines,
                       int pixelSize, uint8_t ink, uint8_t paper);
