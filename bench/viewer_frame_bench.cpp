// One frame of surfaces-view: the kept heights of scene c plotted at a view into a canvas of the
// window's size (projection, screen fit and lines; the heights were computed once), at 640 x 480
// and 1920 x 1080, on one thread and on all of them; and a terminal frame of 120 x 40 cells, the
// plot and the bytes that draw it, as sixels (10 x 20 pixel cells, at most 1000 x 1000 pixels) and
// as symbols (two by four canvas pixels a cell). And frames while turning a 4000 x 4000 grid at
// 1920 x 1080, with the viewer's choice of a coarser grid from the last frames' cost: the slowest
// frame must stay within 16 ms. And scene c's frame drawn opaque at 1920 x 1080.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font/font_file.h"
#include "font/glyph_cache.h"
#include "plot/canvas_sink.h"
#include "plot/engine.h"
#include "raster/canvas.h"
#include "render/frame_text.h"
#include "render/render_options.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"
#include "terminal/terminal_picture.h"
#include "viewer/frame.h"

namespace {
void frame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    EngineOptions options;
    options.threads = static_cast<int>(state.range(2));
    const SceneDefinition& scene = mandelbrotScene;
    const FunctionSurface rows(scene.surface);
    const KeptMesh mesh = keepSampled(SampledSurface{&rows, scene.xRange, scene.yRange}, options);
    Canvas canvas(width, height);
    ViewState view{scene.elevation, scene.roll, scene.azimuth, scene.distance, 1.0,
                   false,           false,      true};
    for (auto _ : state) {
        // A new view every frame, as a held key gives; drawn as the viewer draws it, on the
        // threads it takes for a mesh of this size.
        view.azimuth = view.azimuth + 1.0;
        benchmark::DoNotOptimize(drawFrame(mesh, view, width, height, canvas, options, 16));
        benchmark::ClobberMemory();
    }
}

// A frame of a formula's readable plot (box, ticks, numbers, names, title and key laid out for
// every view, the texts from the glyph cache) on a 200 x 200 grid at 1920 x 1080.
void framedFrame(benchmark::State& state) {
    const int width = 1920, height = 1080;
    EngineOptions options;
    options.threads = static_cast<int>(state.range(0));
    RenderOptions render;
    std::string error;
    if (!parseRenderOptions({"--surface", "sin(sqrt(x^2+y^2))", "--x=-6,6,0.06", "--y=-6,6,0.06",
                             "--title", "sin(sqrt(x^2+y^2))"},
                            render, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const KeptMesh mesh = keepSampled(
        SampledSurface{render.formula.get(), render.scene.xRange, render.scene.yRange}, options);
    std::string path;
    std::unique_ptr<GlyphCache> glyphs;
    if (!findFontFile(path, error) || (glyphs = GlyphCache::open(path, error)) == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    PlotFrame plotFrame;
    measureFramedMesh(mesh, render, plotFrame.plot);
    plotFrame.options = render;
    GlyphCache* cache = glyphs.get();
    plotFrame.measure = measureWith(*cache);
    plotFrame.drawTexts = [cache](const FrameLayout& layout, int color, CanvasView canvas) {
        drawFrameTexts(layout, color, *cache, canvas);
    };
    Canvas canvas;
    ViewState view{render.scene.elevation, render.scene.roll, render.scene.azimuth,
                   render.scene.distance};
    for (auto _ : state) {
        view.azimuth = view.azimuth + 1.0;
        benchmark::DoNotOptimize(
            drawFrame(mesh, view, width, height, canvas, options, 256, &plotFrame));
        benchmark::ClobberMemory();
    }
}

// The viewer's terminal at 120 x 40 cells, 38 of them rows of the picture.
void terminalFrame(benchmark::State& state) {
    const bool sixel = state.range(0) == 1;
    const TerminalFormat format{sixel ? TerminalProtocol::sixel : TerminalProtocol::symbols,
                                SymbolColors::direct};
    constexpr int kColumns = 120, kRows = 38;
    const int width = sixel ? std::min(kColumns * 10, 1000) : kColumns * 2;
    const int height = sixel ? std::min(kRows * 20, 1000) : kRows * 4;
    const SceneDefinition& scene = mandelbrotScene;
    const FunctionSurface rows(scene.surface);
    const KeptMesh mesh = keepSampled(SampledSurface{&rows, scene.xRange, scene.yRange});
    Canvas canvas(width, height);
    const PlotLimits limits{static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), 15};
    double azimuth = scene.azimuth;
    size_t bytes = 0;
    for (auto _ : state) {
        azimuth = azimuth + 1.0;
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t{0});
        CanvasSink sink(canvas, 0x0F);
        const ViewTransform view = makeView(scene.elevation, scene.roll, azimuth, scene.distance);
        plotKept(mesh, view, limits, sink);
        if (sixel) {
            bytes = encodeTerminalPixels(canvas.pixels.data(), width, height, kPalette,
                                         kPaletteSize, format, {kColumns, kRows, 10, 20})
                        .size();
        } else {
            // Each canvas pixel a block of four by two of chafa's eight by eight a cell.
            const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
            std::vector<uint8_t> image(w * 4 * h * 2);
            for (size_t y = 0; y < h * 2; ++y) {
                for (size_t x = 0; x < w * 4; ++x)
                    image[y * w * 4 + x] = canvas.pixels[y / 2 * w + x / 4];
            }
            bytes = encodeTerminalPixels(image.data(), width * 4, height * 2, kPalette,
                                         kPaletteSize, format, {kColumns, kRows, 8, 8})
                        .size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// The Mandelbrot counts from -2 to 2 by 0.001 on both axes, kept once for every run.
const KeptMesh& largeMesh() {
    static const FunctionSurface rows(mandelbrotScene.surface);
    static const KeptMesh mesh = [] {
        const AxisRange range{-2.0, 2.0, 0.001};
        return keepSampled(SampledSurface{&rows, range, range});
    }();
    return mesh;
}

void turningFrame(benchmark::State& state) {
    EngineOptions options;
    options.threads = static_cast<int>(state.range(0));
    const KeptMesh& mesh = largeMesh();
    FrameGrids grids(mesh, FramePacing{});
    Canvas canvas;
    const SceneDefinition& scene = mandelbrotScene;
    double azimuth = scene.azimuth;
    auto viewAt = [&](double a) { return ViewState{scene.elevation, scene.roll, a, 1314.15}; };
    // The viewer's first frame is the full grid's, which tells the cost of a point.
    grids.draw(grids.full(), viewAt(azimuth), 1920, 1080, canvas, options);
    // As the viewer does while the view rests after a full frame: the grid for turning is made
    // then, not in the turn's first frame.
    grids.moving();
    double slowest = 0.0;
    size_t points = 0;
    for (auto _ : state) {
        azimuth = azimuth + 1.0;
        const auto start = std::chrono::steady_clock::now();
        const KeptMesh& grid = grids.moving();
        grids.draw(grid, viewAt(azimuth), 1920, 1080, canvas, options);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        slowest = std::max(slowest, took.count() * 1000.0);
        points = meshPoints(grid);
        benchmark::ClobberMemory();
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["points"] = static_cast<double>(points);
    state.counters["full_points"] = static_cast<double>(meshPoints(mesh));
}

// A viewer frame of scene c drawn opaque (h, or f for filled cells) at 1920 x 1080, on all
// threads and on one: the work of a frame apart from how it spreads.
void opaqueFrame(benchmark::State& state) {
    const bool fill = state.range(0) == 1;
    EngineOptions options;
    options.threads = static_cast<int>(state.range(1));
    const SceneDefinition& scene = mandelbrotScene;
    const FunctionSurface rows(scene.surface);
    const KeptMesh mesh = keepSampled(SampledSurface{&rows, scene.xRange, scene.yRange});
    ViewState view{scene.elevation, scene.roll, scene.azimuth, scene.distance, 1.0,
                   !fill,           fill,       true};
    Canvas canvas;
    for (auto _ : state) {
        view.azimuth = view.azimuth + 1.0;
        benchmark::DoNotOptimize(drawFrame(mesh, view, 1920, 1080, canvas, options, 16));
        benchmark::ClobberMemory();
    }
}
}  // namespace

// Arguments: fill, threads (0: one per core).
BENCHMARK(opaqueFrame)
    ->ArgNames({"fill", "threads"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(turningFrame)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK(framedFrame)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(terminalFrame)
    ->ArgName("sixel")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: width, height, threads (0: one per core).
BENCHMARK(frame)
    ->ArgNames({"width", "height", "threads"})
    ->Args({640, 480, 1})
    ->Args({640, 480, 2})
    ->Args({640, 480, 4})
    ->Args({640, 480, 8})
    ->Args({640, 480, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 2})
    ->Args({1920, 1080, 4})
    ->Args({1920, 1080, 8})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
