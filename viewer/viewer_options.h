// The viewer's command line: the options it shares with the render tool, read by the same
// option set, and what the viewer keeps of them for the command it prints at the end.
#pragma once

#include <string>
#include <vector>

#include "render/render_options.h"

struct ViewerOptions {
    bool help = false;
    bool version = false;
    RenderOptions render;  // what to draw, the view, the zoom and the colours
    // The arguments that choose the surface and its grid, as given (all but --view, --zoom and
    // --size, which the viewer changes), for the render command printed at the end.
    std::vector<std::string> surfaceArgs;
    // The render tool's default for the plot's axes: on for a formula or a file without a scene
    // letter; the printed command says --axes or --no-axes only where the viewer differs.
    bool defaultAxes = false;
    int width = 640;  // the window's starting size, or the picture's off screen (--size)
    int height = 480;
};

// Reads the arguments after the program name; false with one line in `error` naming the argument
// and the reason. The render tool's outputs and --exact are refused with a word on what the
// viewer does instead.
bool parseViewerOptions(const std::vector<std::string>& args, ViewerOptions& options,
                        std::string& error);

extern const char* const kViewerHelp;
