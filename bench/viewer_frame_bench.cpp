// One frame of surfaces-view: the kept heights of scene c plotted at a view into a canvas of the
// window's size (projection, screen fit and lines; the heights were computed once), at 640 x 480
// and 1920 x 1080, on one thread and on all of them; and a terminal frame of 120 x 40 cells, the
// plot and the bytes that draw it, as sixels (10 x 20 pixel cells, at most 1000 x 1000 pixels) and
// as symbols (two by four canvas pixels a cell).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "plot/canvas_sink.h"
#include "plot/engine.h"
#include "raster/canvas.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"
#include "terminal/terminal_picture.h"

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
    const PlotLimits limits{static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), 15};
    double azimuth = scene.azimuth;
    for (auto _ : state) {
        // A new view every frame, as a held key gives.
        azimuth = azimuth + 1.0;
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t{0});
        CanvasSink sink(canvas, 0x0F, options);
        const ViewTransform view = makeView(scene.elevation, scene.roll, azimuth, scene.distance);
        benchmark::DoNotOptimize(plotKept(mesh, view, limits, sink, options));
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
            std::vector<uint8_t> image(static_cast<size_t>(width) * 4 * height * 2);
            for (int y = 0; y < height * 2; ++y) {
                for (int x = 0; x < width * 4; ++x) {
                    image[static_cast<size_t>(y) * width * 4 + x] =
                        canvas.pixels[static_cast<size_t>(y / 2) * width + x / 4];
                }
            }
            bytes = encodeTerminalPixels(image.data(), width * 4, height * 2, kPalette,
                                         kPaletteSize, format, {kColumns, kRows, 8, 8})
                        .size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
}  // namespace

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
    ->Args({640, 480, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
