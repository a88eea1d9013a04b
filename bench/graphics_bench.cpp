// The graphics library's hot paths: scene c's 206,082 lines, and the screen as PNG.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/scene_drivers.h"
#include "graphics/graphics.h"
#include "graphics/screen.h"
#include "graphics/screen_png.h"
#include "raster/line.h"
#include "scene/scenes.h"
#include "tests/support/recording_device.h"

namespace {

const std::vector<LineCall>& sceneCSegments() {
    static const std::vector<LineCall> segments = [] {
        RecordingDevice recorder;
        plotScene(mandelbrotScene, 639, 479, 15, recorder);
        return recorder.lines;
    }();
    return segments;
}

void enterMode() {
    int16_t driver = VGA;
    int16_t mode = VGAHI;
    initgraph(&driver, &mode, nullptr);
}

// setcolor and line for every segment, as the screen device draws them.
void BM_LineSceneC(benchmark::State& state) {
    const std::vector<LineCall>& segments = sceneCSegments();
    enterMode();
    for (auto _ : state) {
        for (const LineCall& s : segments) {
            setcolor(s.color);
            line(s.x1, s.y1, s.x2, s.y2);
        }
        benchmark::ClobberMemory();
    }
    state.counters["segments"] = static_cast<double>(segments.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segments.size()));
}
BENCHMARK(BM_LineSceneC)->Unit(benchmark::kMillisecond);

// The rasteriser alone, without the library's calls around it.
void BM_RasterizeSceneC(benchmark::State& state) {
    const std::vector<LineCall>& segments = sceneCSegments();
    static Screen screen{};
    const CanvasView canvas{screen.pixels, kScreenWidth, kScreenHeight, kScreenWidth};
    for (auto _ : state) {
        for (const LineCall& s : segments) {
            rasterizeLine(canvas, s.x1, s.y1, s.x2, s.y2, static_cast<uint8_t>(s.color & 15));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segments.size()));
}
BENCHMARK(BM_RasterizeSceneC)->Unit(benchmark::kMillisecond);

// Long lines from far off the screen: the clip must not walk the off-screen pixels.
void BM_LineFromFarOff(benchmark::State& state) {
    enterMode();
    int16_t k = 0;
    for (auto _ : state) {
        line(-32768, static_cast<int16_t>(-30000 + k), 32767, static_cast<int16_t>(30000 - k));
        k = static_cast<int16_t>((k + 7) & 1023);
    }
}
BENCHMARK(BM_LineFromFarOff);

// What a display pays per line if it rate-limits screenChanged by reading the clock.
void BM_ClockRead(benchmark::State& state) {
    auto last = std::chrono::steady_clock::now();
    int64_t refreshes = 0;
    for (auto _ : state) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last > std::chrono::milliseconds(16)) {
            last = now;
            ++refreshes;
        }
        benchmark::DoNotOptimize(refreshes);
    }
}
BENCHMARK(BM_ClockRead);

// The whole scene through the library: surface, projection and lines.
void BM_PlotMandelbrot(benchmark::State& state) {
    enterMode();
    for (auto _ : state) benchmark::DoNotOptimize(plotMandelbrot());
}
BENCHMARK(BM_PlotMandelbrot)->Unit(benchmark::kMillisecond);

// The screen of scene a, b or c (argument 0, 1, 2) as PNG in memory.
void BM_EncodePng(benchmark::State& state) {
    int16_t (*const drivers[])() = {plotSineCosine, plotNormalProduct, plotMandelbrot};
    enterMode();
    drivers[state.range(0)]();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = encodeScreenPng(currentScreen());
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodePng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SURFACES_DISPLAY", "none", 1);
    unsetenv("SURFACES_SNAPSHOT");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
