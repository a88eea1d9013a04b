// Where a plot's heights come from, as the options say: a built-in function or a formula sampled
// on the grid, or a matrix read from a file. Shared by the render tool and the viewer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plot/engine.h"
#include "render/render_options.h"
#include "surface/npy_file.h"

struct PlotSource {
    bool isMatrix = false;
    HeightMatrix matrix;                         // the --data matrix, placed by --x and --y
    std::shared_ptr<const RowSurface> function;  // otherwise the built-in function or formula
    // From the data file: its column names (a header line), the names of the x, y and z axes
    // where the file gives them (x y z points with a header), and a file plotted from where it
    // lies (the matrix then holds the size and the coordinates, no heights).
    std::vector<std::string> columnNames;
    std::string axisNames[3];
    std::shared_ptr<const NpyFile> streamed;
};

// Reads the --data file (or standard input), or takes the function of the options; false with
// one line in `error` when the file cannot be read.
// A note on how the file was read goes to `note` (one line, or empty). A large NumPy file is
// left in its file when `allowStreaming`.
bool loadPlotSource(const RenderOptions& options, PlotSource& source, std::string& error,
                    std::string* note = nullptr, bool allowStreaming = false);

// Gives the options' scene the default view when none was given; `rows` evaluates the function
// (the source's own, or one wrapped around it).
void chooseDefaultView(const PlotSource& source, const RowSurface* rows, RenderOptions& options);
