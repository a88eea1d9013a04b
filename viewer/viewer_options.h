// The viewer's command line: the render tool's surface options, read by the render tool's own
// parser, and the viewer's starting size.
#pragma once

#include <string>
#include <vector>

#include "render/render_options.h"

struct ViewerOptions {
    bool help = false;
    RenderOptions render;  // what to draw, read by the render tool's parser
    // The arguments that choose the surface and its grid, as given (all but --view and the
    // viewer's own), for the render command printed at the end.
    std::vector<std::string> surfaceArgs;
    int width = 640;  // the window's starting size, or the picture's off screen
    int height = 480;
};

// Reads the arguments after the program name; false with one line in `error` naming the argument
// and the reason. The render tool's --lines and --png are refused: the viewer saves with keys.
bool parseViewerOptions(const std::vector<std::string>& args, ViewerOptions& options,
                        std::string& error);

extern const char* const kViewerHelp;
