// Loading what to plot, and the view it gets when none is given.
#include "render/plot_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "render/default_view.h"
#include "surface/function_surface.h"
#include "surface/height_file.h"
#include "text/quote.h"

namespace {
bool loadMatrix(const RenderOptions& options, HeightMatrix& matrix, std::string& error) {
    const bool fromStdin = options.dataPath == "-";
    const std::string name = fromStdin ? "standard input" : shellQuote(options.dataPath);
    std::FILE* stream = fromStdin ? stdin : std::fopen(options.dataPath.c_str(), "rb");
    if (stream == nullptr) {
        error = "--data: " + name + ": " + std::strerror(errno);
        return false;
    }
    const bool read = readHeights(stream, name, matrix, error);
    if (!fromStdin) std::fclose(stream);
    if (!read) {
        error = "--data: " + error;
        return false;
    }
    matrix.xFirst = options.dataX.given ? options.dataX.first : 0.0;
    matrix.xLast = options.dataX.given ? options.dataX.last : matrix.columns - 1.0;
    matrix.yFirst = options.dataY.given ? options.dataY.first : 0.0;
    matrix.yLast = options.dataY.given ? options.dataY.last : matrix.rows - 1.0;
    return true;
}
}  // namespace

bool loadPlotSource(const RenderOptions& options, PlotSource& source, std::string& error) {
    source.isMatrix = options.source == SurfaceSource::data;
    if (source.isMatrix) return loadMatrix(options, source.matrix, error);
    if (options.source == SurfaceSource::formula) {
        source.function = options.formula;
    } else {
        source.function = std::make_shared<FunctionSurface>(options.scene.surface);
    }
    return true;
}

void chooseDefaultView(const PlotSource& source, const RowSurface* rows, RenderOptions& options) {
    if (options.viewGiven) return;
    const double largest =
        source.isMatrix
            ? largestMagnitude(source.matrix)
            : largestMagnitude(SampledSurface{rows, options.scene.xRange, options.scene.yRange});
    setDefaultView(largest, options.scene);
}
