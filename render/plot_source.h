// Where a plot's heights come from, as the options say: a built-in function or a formula sampled
// on the grid, or a matrix read from a file. Shared by the render tool and the viewer.
#pragma once

#include <memory>
#include <string>

#include "plot/engine.h"
#include "render/render_options.h"

struct PlotSource {
    bool isMatrix = false;
    HeightMatrix matrix;                         // the --data matrix, placed by --x and --y
    std::shared_ptr<const RowSurface> function;  // otherwise the built-in function or formula
};

// Reads the --data file (or standard input), or takes the function of the options; false with
// one line in `error` when the file cannot be read.
bool loadPlotSource(const RenderOptions& options, PlotSource& source, std::string& error);

// Gives the options' scene the default view when none was given; `rows` evaluates the function
// (the source's own, or one wrapped around it).
void chooseDefaultView(const PlotSource& source, const RowSurface* rows, RenderOptions& options);
