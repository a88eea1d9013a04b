// surfaces-render: a surface drawn without the menu, by the engine or by the menu's exact passes,
// written as a line log, a PNG and an SVG drawing from the same segments.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "device/canvas_device.h"
#include "opaque/opaque_picture.h"
#include "plot/canvas_sink.h"
#include "plot/engine.h"
#include "plot/grid_walk.h"
#include "raster/canvas.h"
#include "raster/colormap.h"
#include "raster/output_files.h"
#include "raster/palette.h"
#include "raster/png.h"
#include "raster/svg.h"
#include "render/line_log.h"
#include "render/plot_source.h"
#include "render/progress.h"
#include "render/render_options.h"
#include "render/sinks.h"
#include "render/zoom.h"
#include "scene/scenes.h"
#include "surface/npy_plot.h"
#include "text/quote.h"
#include "tools/render_help.h"

#ifndef SURFACES_VERSION
#define SURFACES_VERSION "unknown"
#endif

namespace {
constexpr int kBadUse = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "surfaces-render: %s\n", message.c_str());
    return kBadUse;
}

// Opens one output of the run unless it is not wanted or an earlier one failed; "-" is
// standard output.
std::FILE* openOutput(OutputFiles& outputs, bool wanted, const std::string& path,
                      std::string& error) {
    if (!wanted || !error.empty()) return nullptr;
    if (path == "-") return outputs.openDescriptor(STDOUT_FILENO, "standard output", error);
    return outputs.open(path, error);
}

// The picture's bytes into its output; false when memory runs out while encoding.
bool writePicture(std::FILE* out, const Canvas& c, const PaletteColor* colors, int colorCount) {
    std::string png;
    try {
        png = colorCount == kPaletteSize ? encodePng(c.pixels.data(), c.width, c.height, c.width)
                                         : encodePalettePng(c.pixels.data(), c.width, c.height,
                                                            c.width, colors, colorCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A failed write is reported by the commit, naming the output.
    std::fwrite(png.data(), 1, png.size(), out);
    return true;
}

int render(RenderOptions options) {
    PlotSource source;
    std::string error;
    std::string note;
    // An opaque picture keeps every height, so a large NumPy file is read rather than streamed.
    const bool opaque = options.hidden || options.fill;
    if (!loadPlotSource(options, source, error, &note, !opaque)) return fail(error);
    if (!note.empty()) std::fprintf(stderr, "surfaces-render: note: %s\n", note.c_str());
    const HeightMatrix& matrix = source.matrix;
    // Every output is checked before the plot, and none is put in place unless all are written;
    // the log and the SVG go out in chunks as they grow, however large the grid.
    OutputFiles outputs;
    std::FILE* linesOut = openOutput(outputs, options.writeLines, options.linesPath, error);
    std::FILE* pngOut = openOutput(outputs, options.writePng, options.pngPath, error);
    std::FILE* svgOut = openOutput(outputs, options.writeSvg, options.svgPath, error);
    if (!error.empty()) return fail(error);

    Progress progress;
    // The function's rows are counted for the progress line.
    std::optional<CountedSurface> counted;
    if (source.function) counted.emplace(*source.function, progress);
    const SampledSurface sampled{counted ? &*counted : nullptr, options.scene.xRange,
                                 options.scene.yRange};
    if (!options.viewGiven) progress.phase("choosing the view", 0);
    chooseDefaultView(source, sampled.surface, options);

    const bool wide = options.colors == 256;
    const uint8_t colorMask = wide ? 0xFF : 0x0F;
    const PlotLimits limits{static_cast<int16_t>(options.width - 1),
                            static_cast<int16_t>(options.height - 1), colorMask};
    const EngineOptions engine{options.threads};
    Zoom zoom;
    zoomLimits(limits, options.zoom, zoom);  // the options checked that it fits

    LineLog log(linesOut);
    const PaletteColor* colors = wide ? kInferno : kPalette;
    const int colorCount = wide ? kInfernoSize : kPaletteSize;
    Canvas canvas;
    if (options.writePng) canvas = Canvas(options.width, options.height);
    std::unique_ptr<SvgPicture> svg;
    if (options.writeSvg) {
        svg =
            std::make_unique<SvgPicture>(options.width, options.height, colors, colorCount, svgOut);
    }

    CountingSink counting(progress);
    std::vector<SegmentSink*> sinks{&counting};
    if (options.writeLines) sinks.push_back(&log);
    std::unique_ptr<SvgSink> svgSink;
    if (svg && !opaque) {
        svgSink = std::make_unique<SvgSink>(*svg);
        sinks.push_back(svgSink.get());
    }

    const long long columns = countWalk(options.scene.xRange, false, kMaxGridPoints);
    const long long rows = countWalk(options.scene.yRange, true, kMaxGridPoints);
    if (opaque) {
        // The whole mesh is kept for the depth of every cell.
        const long long points = options.source == SurfaceSource::data
                                     ? static_cast<long long>(matrix.columns) * matrix.rows
                                     : (columns + 1) * (rows + 1);
        if (points > kMaxOpaquePoints) {
            return fail(std::string(options.fill ? "--fill" : "--hidden") + ": at most " +
                        std::to_string(kMaxOpaquePoints) + " grid points, not " +
                        std::to_string(points));
        }
        progress.phase("evaluating", options.source == SurfaceSource::data ? 0 : points);
        const KeptMesh mesh = options.source == SurfaceSource::data ? keepMatrix(matrix)
                                                                    : keepSampled(sampled, engine);
        progress.phase("drawing", 0);
        const ViewTransform view = makeView(options.scene.elevation, options.scene.roll,
                                            options.scene.azimuth, options.scene.distance);
        FanOutSink fan(sinks);
        OpaqueStyle style;
        style.fill = options.fill;
        style.mesh = options.mesh;
        style.colors = colors;
        style.colorCount = colorCount;
        drawOpaque(mesh, view, zoom.limits,
                   PictureFrame{options.width, options.height, zoom.shiftX, zoom.shiftY}, style,
                   OpaqueTargets{options.writePng ? &canvas : nullptr, svg.get(), &fan},
                   options.threads);
    } else if (options.exact) {
        // The menu's passes, one drawLine at a time, into a canvas device as the screen.
        CanvasDevice canvasDevice(canvas, colorMask);
        FanOutSink fan(sinks);
        SinkDevice device(&fan, options.writePng ? &canvasDevice : nullptr, limits);
        ZoomedDevice zoomed(device, zoom);
        progress.phase("measuring and drawing", 2 * columns * rows);
        plotScene(options.scene, zoom.limits.maxX, zoom.limits.maxY, zoom.limits.maxColor, zoomed);
        device.flush();
    } else {
        CanvasSink canvasSink(canvas, colorMask, engine);
        if (options.writePng) sinks.push_back(&canvasSink);
        FanOutSink fan(sinks);
        ZoomedSink zoomed(fan, zoom);
        const ViewTransform view = makeView(options.scene.elevation, options.scene.roll,
                                            options.scene.azimuth, options.scene.distance);
        if (options.source == SurfaceSource::data) {
            progress.phase("drawing", 2LL * matrix.columns * matrix.rows);
            if (source.streamed) {
                plotNpyFile(*source.streamed, matrix, view, zoom.limits, zoomed, engine);
            } else {
                plotMatrix(matrix, view, zoom.limits, zoomed, engine);
            }
        } else {
            progress.phase("evaluating and drawing",
                           (columns + 1) * (rows + 1) + 2 * columns * rows);
            plotSampled(sampled, view, zoom.limits, zoomed, engine);
        }
    }
    progress.phase("writing", 0);
    if (pngOut != nullptr && !writePicture(pngOut, canvas, colors, colorCount)) {
        progress.finish();  // the message gets a line of its own
        return fail("not enough memory to encode the PNG");
    }
    if (svg) svg->finish();
    std::string ignored;  // a failed write is reported by the commit, naming the output
    log.finish(ignored);
    const bool written = outputs.commit(error);
    progress.finish();
    return written ? 0 : fail(error);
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
        return fail("not enough memory for the picture or the drawing");
    }
}
