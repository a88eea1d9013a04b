// One frame of surfaces-view: the kept heights of scene c plotted at a view into a canvas of the
// window's size (projection, screen fit and lines; the heights were computed once), at 640 x 480
// and 1920 x 1080, on one thread and on all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "plot/canvas_sink.h"
#include "plot/engine.h"
#include "raster/canvas.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"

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
}  // namespace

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
