// surfaces-render: a surface drawn without the menu, by the engine or by the menu's exact passes,
// written as a line log, a PNG and an SVG drawing from the same segments.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "device/canvas_device.h"
#include "plot/canvas_sink.h"
#include "plot/engine.h"
#include "plot/grid_walk.h"
#include "raster/atomic_file.h"
#include "raster/canvas.h"
#include "raster/colormap.h"
#include "raster/palette.h"
#include "raster/png.h"
#include "raster/svg.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"
#include "surface/height_file.h"
#include "text/quote.h"
#include "tools/default_view.h"
#include "tools/line_log.h"
#include "tools/progress.h"
#include "tools/render_options.h"
#include "tools/sinks.h"

#ifndef SURFACES_VERSION
#define SURFACES_VERSION "unknown"
#endif

namespace {
constexpr int kBadUse = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "surfaces-render: %s\n", message.c_str());
    return kBadUse;
}

// What a render produced, ready to be written.
struct Drawn {
    LineLog log;
    Canvas canvas;
    std::string svg;
    const PaletteColor* colors;
    int colorCount;

    explicit Drawn(std::FILE* logStream) : log(logStream) {}
};

// A write error names the file as given; quoted, a name with a newline or an escape stays one
// harmless line.
int failWriting(const std::string& path, const std::string& error) {
    if (error.rfind(path + ":", 0) == 0) return fail(shellQuote(path) + error.substr(path.size()));
    return fail(error);
}

// One call per output, so that the outputs can become one all-or-nothing set.
int writeOutputs(const RenderOptions& options, Drawn& drawn) {
    int status = 0;
    std::string error;
    if (options.writeLines) {
        if (options.linesPath == "-") {
            if (!drawn.log.finish(error)) status = fail("standard output: " + error);
        } else if (!writeFileAtomically(options.linesPath, drawn.log.text(), error)) {
            status = failWriting(options.linesPath, error);
        }
    }
    if (options.writePng) {
        const Canvas& c = drawn.canvas;
        const bool written =
            drawn.colorCount == kPaletteSize
                ? writePng(c.pixels.data(), c.width, c.height, c.width, options.pngPath, error)
                : writePalettePng(c.pixels.data(), c.width, c.height, c.width, drawn.colors,
                                  drawn.colorCount, options.pngPath, error);
        if (!written) status = failWriting(options.pngPath, error);
    }
    if (options.writeSvg && !writeFileAtomically(options.svgPath, drawn.svg, error)) {
        status = failWriting(options.svgPath, error);
    }
    return status;
}

// Reads the --data file into the matrix and places its columns and rows.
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

int render(RenderOptions options) {
    HeightMatrix matrix;
    std::string error;
    if (options.source == SurfaceSource::data && !loadMatrix(options, matrix, error)) {
        return fail(error);
    }

    Progress progress;
    const FunctionSurface builtin(options.scene.surface);
    const RowSurface& heights =
        options.source == SurfaceSource::formula ? *options.formula : builtin;
    const CountedSurface counted(heights, progress);
    const SampledSurface sampled{&counted, options.scene.xRange, options.scene.yRange};
    if (!options.viewGiven) {
        progress.phase("choosing the view", 0);
        setDefaultView(options.source == SurfaceSource::data ? largestMagnitude(matrix)
                                                             : largestMagnitude(sampled),
                       options.scene);
    }

    const bool wide = options.colors == 256;
    const uint8_t colorMask = wide ? 0xFF : 0x0F;
    const PlotLimits limits{static_cast<int16_t>(options.width - 1),
                            static_cast<int16_t>(options.height - 1), colorMask};
    const EngineOptions engine{options.threads};

    Drawn drawn(options.writeLines && options.linesPath == "-" ? stdout : nullptr);
    drawn.colors = wide ? kInferno : kPalette;
    drawn.colorCount = wide ? kInfernoSize : kPaletteSize;
    if (options.writePng) drawn.canvas = Canvas(options.width, options.height);
    std::unique_ptr<SvgPicture> svg;
    if (options.writeSvg) {
        svg = std::make_unique<SvgPicture>(options.width, options.height, drawn.colors,
                                           drawn.colorCount);
    }

    CountingSink counting(progress);
    std::vector<SegmentSink*> sinks{&counting};
    if (options.writeLines) sinks.push_back(&drawn.log);
    std::unique_ptr<SvgSink> svgSink;
    if (svg) {
        svgSink = std::make_unique<SvgSink>(*svg);
        sinks.push_back(svgSink.get());
    }

    const long long columns = countWalk(options.scene.xRange, false, kMaxGridPoints);
    const long long rows = countWalk(options.scene.yRange, true, kMaxGridPoints);
    if (options.exact) {
        // The menu's passes, one drawLine at a time, into a canvas device as the screen.
        CanvasDevice canvasDevice(drawn.canvas, colorMask);
        FanOutSink fan(sinks);
        SinkDevice device(&fan, options.writePng ? &canvasDevice : nullptr, limits);
        progress.phase("measuring and drawing", 2 * columns * rows);
        plotScene(options.scene, limits.maxX, limits.maxY, limits.maxColor, device);
        device.flush();
    } else {
        CanvasSink canvasSink(drawn.canvas, colorMask, engine);
        if (options.writePng) sinks.push_back(&canvasSink);
        FanOutSink fan(sinks);
        const ViewTransform view = makeView(options.scene.elevation, options.scene.roll,
                                            options.scene.azimuth, options.scene.distance);
        if (options.source == SurfaceSource::data) {
            progress.phase("drawing", 2LL * matrix.columns * matrix.rows);
            plotMatrix(matrix, view, limits, fan, engine);
        } else {
            progress.phase("evaluating and drawing",
                           (columns + 1) * (rows + 1) + 2 * columns * rows);
            plotSampled(sampled, view, limits, fan, engine);
        }
    }
    if (svg) drawn.svg = svg->finish();
    progress.phase("writing", 0);
    const int status = writeOutputs(options, drawn);
    progress.finish();
    return status;
}

int printText(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        return fail(std::string("standard output: ") + std::strerror(errno != 0 ? errno : EIO));
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    RenderOptions options;
    std::string error;
    if (!parseRenderOptions(args, options, error)) return fail(error);
    if (options.help) return printText(kRenderHelp);
    if (options.version) return printText("surfaces-render " SURFACES_VERSION "\n");
    try {
        return render(std::move(options));
    } catch (const std::bad_alloc&) {
        return fail(
            "not enough memory for the picture or the outputs (write the line log to "
            "standard output instead)");
    }
}
