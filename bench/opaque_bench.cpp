// Scene c's opaque frame at 1920 x 1080 as the viewer draws it, hidden and filled, on one thread
// and on all of them: the work of a frame apart from how it spreads.
#include <benchmark/benchmark.h>

#include <vector>

#include "opaque/depth_buffer.h"
#include "opaque/screen_mesh.h"
#include "plot/engine.h"
#include "plot/thread_pool.h"
#include "raster/canvas.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"
#include "viewer/frame.h"
#include "viewer/view_state.h"

namespace {
void opaqueWork(benchmark::State& state) {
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

// The depth buffer alone of the same frames, on one thread, from meshes mapped beforehand.
void depthWork(benchmark::State& state) {
    const SceneDefinition& scene = mandelbrotScene;
    const FunctionSurface rows(scene.surface);
    const KeptMesh mesh = keepSampled(SampledSurface{&rows, scene.xRange, scene.yRange});
    std::vector<ScreenMesh> screens(8);
    for (size_t i = 0; i < screens.size(); ++i) {
        const ViewState view{scene.elevation, scene.roll, scene.azimuth + static_cast<double>(i),
                             scene.distance};
        mapMesh(mesh, toTransform(view), PlotLimits{1919, 1079, 15}, PictureFrame{1920, 1080},
                screens[i], 1);
    }
    DepthBuffer buffer;
    size_t frame = 0;
    for (auto _ : state) {
        fillDepth(screens[frame++ % screens.size()], buffer,
                  threadCount(static_cast<int>(state.range(0))));
        benchmark::ClobberMemory();
    }
}
}  // namespace

// Arguments: fill, threads (0: one per core).
BENCHMARK(opaqueWork)
    ->ArgNames({"fill", "threads"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(depthWork)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
