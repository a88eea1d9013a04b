// The engine into a 640 x 480 canvas beside the exact passes: scene c, a 6.5-million-point
// Mandelbrot grid, and the viewer's redraw of kept heights at a new azimuth; one thread and
// one a core. The peak memory of a whole plot is measured in a child process of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "device/canvas_device.h"
#include "plot/canvas_sink.h"
#include "plot/engine.h"
#include "plot/thread_pool.h"
#include "scene/scenes.h"
#include "scene/surfaces.h"
#include "surface/function_surface.h"

namespace {
const FunctionSurface mandelbrotRows(mandelbrotCount);

ViewTransform sceneCView(double azimuth = mandelbrotScene.azimuth) {
    return makeView(mandelbrotScene.elevation, mandelbrotScene.roll, azimuth,
                    mandelbrotScene.distance);
}

// x and y from -2 to 2 by 4/2550: 2550 x 2550 points.
SampledSurface largeMandelbrot() {
    const AxisRange range{-2.0, 2.0, 4.0 / 2550.0};
    return {&mandelbrotRows, range, range};
}

SampledSurface sceneC() {
    return {&mandelbrotRows, mandelbrotScene.xRange, mandelbrotScene.yRange};
}

// The first argument is the number of threads, 0 for one a core.
int threadsOf(const benchmark::State& state) {
    return threadCount(static_cast<int>(state.range(0)));
}

void plotInto(const SampledSurface& surface, int threads, Canvas& canvas) {
    EngineOptions options;
    options.threads = threads;
    CanvasSink sink(canvas, 0x0F, options);
    plotSampled(
        surface, sceneCView(),
        {static_cast<int16_t>(canvas.width - 1), static_cast<int16_t>(canvas.height - 1), 15}, sink,
        options);
}

void BM_SceneCExactPassesIntoCanvas(benchmark::State& state) {
    Canvas canvas(640, 480);
    CanvasDevice device(canvas);
    for (auto _ : state) {
        plotScene(mandelbrotScene, 639, 479, 15, device);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}
BENCHMARK(BM_SceneCExactPassesIntoCanvas)->Unit(benchmark::kMillisecond);

void BM_SceneCEngineIntoCanvas(benchmark::State& state) {
    Canvas canvas(640, 480);
    const int threads = threadsOf(state);
    for (auto _ : state) {
        plotInto(sceneC(), threads, canvas);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_SceneCEngineIntoCanvas)
    ->ArgName("threads")
    ->DenseRange(1, 2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LargeMandelbrotEngineIntoCanvas(benchmark::State& state) {
    Canvas canvas(640, 480);
    const int threads = threadsOf(state);
    for (auto _ : state) {
        plotInto(largeMandelbrot(), threads, canvas);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_LargeMandelbrotEngineIntoCanvas)
    ->ArgName("threads")
    ->DenseRange(1, 2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The viewer's frame: kept heights, a new azimuth, a cleared canvas.
void BM_SceneCRedraw(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1));
    const int height = width == 640 ? 480 : 1080;
    Canvas canvas(width, height);
    const int threads = threadsOf(state);
    EngineOptions options;
    options.threads = threads;
    const KeptMesh mesh = keepSampled(sceneC(), options);
    const PlotLimits limits{static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), 15};
    double azimuth = 0.0;
    for (auto _ : state) {
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t{0});
        CanvasSink sink(canvas, 0x0F, options);
        plotKept(mesh, sceneCView(azimuth), limits, sink, options);
        benchmark::DoNotOptimize(canvas.pixels.data());
        azimuth += 1.0;
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_SceneCRedraw)
    ->ArgsProduct({{1, 2, 4, 8, 0}, {640, 1920}})
    ->ArgNames({"threads", "width"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Runs one plot for BM_PeakMemory in a fresh process ("scene-c" or "large", then the threads)
// and writes the process's peak resident size in kilobytes, as the kernel counts it from exec.
int plotForPeak(const char* which, const char* threads) {
    Canvas canvas(640, 480);
    plotInto(std::strcmp(which, "large") == 0 ? largeMandelbrot() : sceneC(), std::atoi(threads),
             canvas);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::printf("%ld\n", std::atol(line.c_str() + 6));
            return 0;
        }
    }
    return 1;
}

// The peak resident size, in kilobytes, of a fresh process of this program that makes a
// 640 x 480 canvas and plots into it: argument 0 scene c, 1 the large grid; then the threads, 0
// for one a core.
void BM_PeakMemory(benchmark::State& state) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    const std::string command = "'" + std::string(self) + "' --plot-for-peak " +
                                std::string(state.range(0) == 0 ? "scene-c" : "large") + " " +
                                std::to_string(threadCount(static_cast<int>(state.range(1))));
    long peak = 0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        if (child == nullptr || std::fscanf(child, "%ld", &peak) != 1 || pclose(child) != 0) {
            state.SkipWithError("the measuring child failed");
            return;
        }
    }
    state.counters["peak_kB"] = static_cast<double>(peak);
}
BENCHMARK(BM_PeakMemory)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"large", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--plot-for-peak") == 0) {
        return plotForPeak(argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
