// Loading what to plot, and the view it gets when none is given.
#include "render/plot_source.h"

#include <algorithm>

#include "render/default_view.h"
#include "surface/data_file.h"
#include "surface/function_surface.h"
#include "surface/npy_plot.h"
#include "text/quote.h"

namespace {
// Everything is read and checked in a local grid first; its parts are moved into the source only
// at the end, so a refusal leaves these fields of the source as they were.
bool loadMatrix(const RenderOptions& options, bool allowStreaming, PlotSource& source,
                std::string& note, std::string& error) {
    DataGrid grid;
    if (!readDataFile(options.dataPath, {options.dataFormat, allowStreaming}, grid, error)) {
        error = "--data: " + error;
        return false;
    }
    if (grid.coordinatesGiven && (options.dataX.given || options.dataY.given)) {
        // When both options are given, the message names --x.
        error = std::string(options.dataX.given ? "--x" : "--y") + ": " +
                dataFileName(options.dataPath) +
                " gives every point its own x and y; --x and --y place a plain matrix";
        return false;
    }
    HeightMatrix& matrix = grid.matrix;
    // Each axis is overridden on its own: with only --x given, the y range stays as the file
    // reader left it. This has to happen before the matrix is moved out below.
    if (options.dataX.given) {
        matrix.xFirst = options.dataX.first;
        matrix.xLast = options.dataX.last;
    }
    if (options.dataY.given) {
        matrix.yFirst = options.dataY.first;
        matrix.yLast = options.dataY.last;
    }
    source.matrix = std::move(matrix);
    source.columnNames = std::move(grid.columnNames);
    for (int a = 0; a < 3; ++a) source.axisNames[a] = std::move(grid.axisNames[a]);
    source.streamed = std::move(grid.streamed);
    note = std::move(grid.note);
    return true;
}
}  // namespace

bool loadPlotSource(const RenderOptions& options, PlotSource& source, std::string& error,
                    std::string* note, bool allowStreaming) {
    source.isMatrix = options.source == SurfaceSource::data;
    if (source.isMatrix) {
        // loadMatrix always has a note to write to; this one takes it when the caller passed none.
        // For a function the caller's note is left untouched.
        std::string ignored;
        return loadMatrix(options, allowStreaming, source, note != nullptr ? *note : ignored,
                          error);
    }
    if (options.source == SurfaceSource::formula) {
        source.function = options.formula;
    } else {
        source.function = std::make_shared<FunctionSurface>(options.scene.surface);
    }
    return true;
}

void chooseDefaultView(const PlotSource& source, const RowSurface* rows, RenderOptions& options) {
    if (options.viewGiven) return;
    double largest = 0.0;
    // Tested before isMatrix, because a streamed source is a matrix too. Its matrix holds no
    // heights, so the file's own largest magnitude is taken as well and the greater one counts.
    if (source.streamed) {
        largest = std::max(largestMagnitude(source.matrix),
                           largestNpyMagnitude(*source.streamed, options.threads));
    } else if (source.isMatrix) {
        largest = largestMagnitude(source.matrix);
    } else {
        // Only this branch uses `rows`. The function is measured over the scene's ranges, so these
        // must be set before this call.
        largest =
            largestMagnitude(SampledSurface{rows, options.scene.xRange, options.scene.yRange});
    }
    setDefaultView(largest, options.scene);
}
