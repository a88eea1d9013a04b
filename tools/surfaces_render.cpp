// surfaces-render: a surface drawn without the menu, by the engine or by the menu's exact passes,
// bare or framed as a readable plot, written as a line log, a PNG, an SVG and a PDF drawing from
// the same segments.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "device/canvas_device.h"
#include "font/font_file.h"
#include "font/glyph_cache.h"
#include "opaque/opaque_picture.h"
#include "pdf/pdf_picture.h"
#include "plot/canvas_sink.h"
#include "plot/engine.h"
#include "plot/grid_walk.h"
#include "plot/thread_pool.h"
#include "raster/canvas.h"
#include "raster/colormap.h"
#include "raster/output_files.h"
#include "raster/palette.h"
#include "raster/png.h"
#include "raster/svg.h"
#include "render/frame_text.h"
#include "render/framed_opaque.h"
#include "render/framed_plot.h"
#include "render/line_log.h"
#include "render/plot_colors.h"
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
// The fewest grid points of a see-through picture worth a thread of their own. A run starts its
// helper threads and wakes them for each of the plot's short jobs; below this, that costs more
// than their share of the work saves (scene c's 103,041 points drew slower on 2 threads than on
// 1). An opaque picture does far more work a point, and takes the threads asked for.
constexpr long long kPointsPerThread = 1LL << 17;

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
        const bool screenPalette =
            colorCount == kPaletteSize && std::memcmp(colors, kPalette, sizeof kPalette) == 0;
        png = screenPalette ? encodePng(c.pixels.data(), c.width, c.height, c.width)
                            : encodePalettePng(c.pixels.data(), c.width, c.height, c.width, colors,
                                               colorCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A failed write is reported by the commit, naming the output.
    std::fwrite(png.data(), 1, png.size(), out);
    return true;
}

// The frame's text needs the font; false with `error` when none can be opened.
std::unique_ptr<GlyphCache> openFont(std::string& error) {
    std::string path;
    if (!findFontFile(path, error)) return nullptr;
    return GlyphCache::open(path, error);
}

// Everything is written: the process ends here and leaves its memory (the heights, the engine's
// buffers) to the system, which takes it back whole faster than tens of megabytes given back
// block by block while the threads still run. A build with the leak checker returns, to be
// checked.
void endWritten() {
#if defined(__SANITIZE_ADDRESS__)
#define SURFACES_LEAKS_CHECKED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SURFACES_LEAKS_CHECKED
#endif
#endif
#ifndef SURFACES_LEAKS_CHECKED
    std::fflush(nullptr);
    std::_Exit(0);
#endif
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
    // A file streamed from disk is drawn as it is read, without the frame, which needs its
    // heights' range beforehand.
    if (source.streamed && options.frame.framed) {
        std::fprintf(stderr, "surfaces-render: note: a file too large to hold is drawn bare\n");
        options.frame.framed = false;
    }
    const bool framed = options.frame.framed;
    // Finding and opening the font may take some milliseconds: meanwhile the heights are
    // evaluated, and the font is awaited only when the frame is laid out. A frame without texts
    // needs none.
    const bool texts = framed && frameHasTexts(options.frame);
    std::string fontError;
    std::future<std::unique_ptr<GlyphCache>> font;
    if (texts) font = std::async(std::launch::async, [&fontError] { return openFont(fontError); });
    // Every output is checked before the plot, and none is put in place unless all are written;
    // the log and the SVG go out in chunks as they grow, however large the grid.
    OutputFiles outputs;
    std::FILE* linesOut = openOutput(outputs, options.writeLines, options.linesPath, error);
    std::FILE* pngOut = openOutput(outputs, options.writePng, options.pngPath, error);
    std::FILE* svgOut = openOutput(outputs, options.writeSvg, options.svgPath, error);
    std::FILE* pdfOut = openOutput(outputs, options.writePdf, options.pdfPath, error);
    if (!error.empty()) return fail(error);

    const long long columns = countWalk(options.scene.xRange, false, kMaxGridPoints);
    const long long rows = countWalk(options.scene.yRange, true, kMaxGridPoints);
    // The whole mesh of an opaque picture is kept for the depth of every cell; it is refused
    // before the frame's box evaluates it.
    const long long points = options.source == SurfaceSource::data
                                 ? static_cast<long long>(matrix.columns) * matrix.rows
                                 : (columns + 1) * (rows + 1);
    if (opaque && points > kMaxOpaquePoints) {
        return fail(std::string(options.fill ? "--fill" : "--hidden") + ": at most " +
                    std::to_string(kMaxOpaquePoints) + " grid points, not " +
                    std::to_string(points));
    }
    if (!opaque) {
        const long long worth = std::max(1LL, points / kPointsPerThread);
        options.threads =
            static_cast<int>(std::min<long long>(threadCount(options.threads), worth));
    }
    // The workers come up while the picture and the view are prepared, before any job keeps the
    // cores busy.
    prepareThreads(options.threads);

    Progress progress;
    // The function's rows are counted for the progress line.
    std::optional<CountedSurface> counted;
    if (source.function) counted.emplace(*source.function, progress);
    const SampledSurface sampled{counted ? &*counted : nullptr, options.scene.xRange,
                                 options.scene.yRange};
    if (!options.viewGiven) progress.phase("choosing the view", 0);
    // A box of the given proportions has a default view of its own.
    if (!framed || options.frame.aspectData) chooseDefaultView(source, sampled.surface, options);

    const bool wide = options.colors == 256;
    const uint8_t colorMask = wide || framed ? 0xFF : 0x0F;
    const PlotLimits limits{static_cast<int16_t>(options.width - 1),
                            static_cast<int16_t>(options.height - 1), colorMask};
    Zoom zoom;
    zoomLimits(limits, options.zoom, zoom);  // the options checked that it fits
    const EngineOptions engine{options.threads};

    FramedPlot plot;
    std::unique_ptr<GlyphCache> glyphs;
    if (framed) {
        progress.phase("laying out the frame", 0);
        measureFramedPlot(source, sampled.surface, options, plot);
        if (texts) {
            glyphs = font.get();
            if (glyphs == nullptr) return fail(fontError);
        }
        layOutFramedPlot(options, texts ? measureWith(*glyphs) : measureNothing(), plot);
    }
    const PlotColors plotColors = framed ? plot.colors : choosePlotColors(options);
    // SVG colour numbers are taken by their low bits: its table is padded to a power of two.
    std::vector<PaletteColor> svgColors = plotColors.table;
    while ((svgColors.size() & (svgColors.size() - 1)) != 0) svgColors.push_back({0, 0, 0});

    LineLog log(linesOut);
    const PaletteColor* colors = plotColors.table.data();
    const int colorCount = static_cast<int>(plotColors.table.size());
    Canvas canvas;
    if (options.writePng) canvas = Canvas(options.width, options.height);
    std::unique_ptr<SvgPicture> svg;
    if (options.writeSvg) {
        svg = std::make_unique<SvgPicture>(options.width, options.height, svgColors.data(),
                                           static_cast<int>(svgColors.size()), svgOut);
    }
    std::unique_ptr<PdfPicture> pdf;
    if (options.writePdf) {
        pdf = std::make_unique<PdfPicture>(options.width, options.height, colors, colorCount);
        if (!pdf->failure().empty()) return fail("--pdf: " + pdf->failure());
    }

    CountingSink counting(progress);
    std::vector<SegmentSink*> sinks{&counting};
    if (options.writeLines) sinks.push_back(&log);
    std::unique_ptr<SvgSink> svgSink;
    if (svg && !opaque) {
        svgSink = std::make_unique<SvgSink>(*svg);
        sinks.push_back(svgSink.get());
    }
    std::unique_ptr<PdfSink> pdfSink;
    if (pdf) {
        pdfSink = std::make_unique<PdfSink>(*pdf);
        sinks.push_back(pdfSink.get());
    }

    if (opaque) {
        progress.phase("evaluating",
                       options.source == SurfaceSource::data || plot.mesh ? 0 : points);
        // A framed plot of a formula has kept its heights already, to measure the box.
        const KeptMesh mesh = plot.mesh ? std::move(*plot.mesh)
                              : options.source == SurfaceSource::data
                                  ? keepMatrix(matrix)
                                  : keepSampled(sampled, engine);
        progress.phase("drawing", 0);
        FanOutSink fan(sinks);
        OpaqueStyle style;
        style.fill = options.fill;
        style.mesh = options.mesh;
        style.colors = colors;
        style.colorCount = colorCount;
        // The cells go to the SVG and the PDF alike, as the mesh's pieces do.
        std::vector<PolygonSink*> cellSinks;
        if (svg) cellSinks.push_back(svg.get());
        if (pdf) cellSinks.push_back(pdf.get());
        FanOutPolygonSink cells(cellSinks);
        // The progress counter alone takes no pieces: an opaque drawing phase has no measure,
        // and cutting the mesh's lines into pieces that nothing keeps would cost the picture.
        const OpaqueTargets targets{options.writePng ? &canvas : nullptr, svg.get(),
                                    sinks.size() > 1 ? &fan : nullptr,
                                    cellSinks.empty() ? nullptr : &cells};
        if (framed) {
            drawFramedOpaque(plot, mesh, style, targets, options.threads);
        } else {
            const ViewTransform view = makeView(options.scene.elevation, options.scene.roll,
                                                options.scene.azimuth, options.scene.distance);
            drawOpaque(mesh, view, zoom.limits,
                       PictureFrame{options.width, options.height, zoom.shiftX, zoom.shiftY}, style,
                       targets, options.threads);
        }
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
        // A framed plot draws the canvas itself; the progress counter alone reads no colours.
        if (options.writePng && !framed) sinks.push_back(&canvasSink);
        FanOutSink fan(sinks);
        if (framed) {
            progress.phase("drawing", source.isMatrix ? 2LL * matrix.columns * matrix.rows
                                                      : 2 * columns * rows);
            if (plot.layout.valid) {
                drawFramedPlot(plot, source, sampled.surface, options, fan,
                               options.writePng ? &canvas : nullptr, sinks.size() > 1);
            }
        } else {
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
    }
    progress.phase("writing", 0);
    const int textColor = plotColors.frame.foreground;
    if (texts && options.writePng) drawFrameTexts(plot.layout, textColor, *glyphs, canvas.view());
    if (framed && svg) addFrameTexts(plot.layout, textColor, *svg);
    if (framed && pdf) addFrameTexts(plot.layout, textColor, *pdf);
    if (pngOut != nullptr && !writePicture(pngOut, canvas, colors, colorCount)) {
        progress.finish();  // the message gets a line of its own
        return fail("not enough memory to encode the PNG");
    }
    if (svg) svg->finish();
    if (pdfOut != nullptr) {
        std::string text;
        if (!pdf->finish(text, error)) return fail("--pdf: " + error);
        std::fwrite(text.data(), 1, text.size(), pdfOut);
    }
    std::string ignored;  // a failed write is reported by the commit, naming the output
    log.finish(ignored);
    const bool written = outputs.commit(error);
    progress.finish();
    if (!written) return fail(error);
    endWritten();
    return 0;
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
