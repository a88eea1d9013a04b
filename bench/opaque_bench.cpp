// The depth buffer of scene c's opaque frames alone, at 1920 x 1080 and at the render tool's
// 640 x 480, on one thread and on all of them (viewer_frame_bench times the whole frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "opaque/depth_buffer.h"
#include "opaque/screen_mesh.h"
#include "plot/engine.h"
#include "plot/thread_pool.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"
#include "viewer/view_state.h"

namespace {
// From meshes mapped beforehand, so that only the buffer's passes are timed.
void depthWork(benchmark::State& state) {
    const SceneDefinition& scene = mandelbrotScene;
    const FunctionSurface rows(scene.surface);
    const KeptMesh mesh = keepSampled(SampledSurface{&rows, scene.xRange, scene.yRange});
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<ScreenMesh> screens(8);
    for (size_t i = 0; i < screens.size(); ++i) {
        const ViewState view{scene.elevation, scene.roll, scene.azimuth + static_cast<double>(i),
                             scene.distance};
        mapMesh(mesh, toTransform(view),
                PlotLimits{static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), 15},
                PictureFrame{width, height}, screens[i], 1);
    }
    DepthBuffer buffer;
    size_t frame = 0;
    for (auto _ : state) {
        fillDepth(screens[frame++ % screens.size()], buffer,
                  threadCount(static_cast<int>(state.range(2))));
        benchmark::ClobberMemory();
    }
}
}  // namespace

// Arguments: width, height, threads (0: one per core).
BENCHMARK(depthWork)
    ->ArgNames({"width", "height", "threads"})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Args({640, 480, 1})
    ->Args({640, 480, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
