// The options of a readable plot: its frame (axes, key, names), the box's proportions and the
// picture's colours, read from the command line.
#pragma once

#include <string>

#include "axes/aspect.h"
#include "raster/palette.h"

struct FrameOptions {
    // Drawn inside a box fitted to the picture, with the frame that is asked for; false: the
    // bare screen of the scenes, exactly as the menu draws it.
    bool framed = false;
    bool axes = false;
    bool key = false;
    std::string title;
    std::string xLabel = "x", yLabel = "y", zLabel = "z";
    bool aspectData = true;  // the data's own units, as the scenes
    Aspect aspect;
    PaletteColor background{0, 0, 0};
    bool backgroundGiven = false;  // otherwise a table's own colour 0 stays
    std::string colormap = "inferno";
};
