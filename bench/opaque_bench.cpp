// The depth buffer of scene c's opaque frames at 1920 x 1080 alone, on one thread and on all of
// them (viewer_frame_bench times the whole frame).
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

BENCHMARK(depthWork)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
