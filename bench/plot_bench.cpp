// The plotter's cost beside its surface function: scene c's 412,164 bare mandelbrotCount calls,
// the measuring and drawing passes of each scene into a device that does nothing, the ratio of
// scene c's two passes to its bare calls, both timed in the same run, and the plotter alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "plot/passes.h"
#include "scene/scenes.h"
#include "scene/surfaces.h"

namespace {
// Receives the segments and folds them into a sum, so that no call can be dropped. It is only
// ever reached through a GraphicsDevice reference whose origin the compiler cannot see.
class NullDevice final : public GraphicsDevice {
public:
    uint64_t sum = 0;
    void open() override {}
    void drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override {
        sum += static_cast<uint16_t>(color ^ x1 ^ y1 ^ x2 ^ y2);
    }
    int16_t maxX() override { return 639; }
    int16_t maxY() override { return 479; }
    int16_t maxColor() override { return 15; }
};

GraphicsDevice& opaque(GraphicsDevice& device) {
    GraphicsDevice* p = &device;
    benchmark::DoNotOptimize(p);
    return *p;
}

using Pairs = std::vector<std::pair<double, double>>;
Pairs* collecting = nullptr;

double collect(double x, double y) {
    collecting->emplace_back(x, y);
    return mandelbrotCount(x, y);
}

// The (x, y) arguments of both passes of scene c, in call order.
const Pairs& sceneCArguments() {
    static const Pairs pairs = [] {
        Pairs all;
        collecting = &all;
        SceneDefinition scene = mandelbrotScene;
        scene.surface = collect;
        NullDevice device;
        plotScene(scene, 639, 479, 15, device);
        collecting = nullptr;
        return all;
    }();
    return pairs;
}

double bareCalls(const Pairs& pairs) {
    double total = 0.0;
    for (const auto& [x, y] : pairs) {
        double z = mandelbrotCount(x, y);
        benchmark::DoNotOptimize(z);
        total += z;
    }
    return total;
}

// The passes of a scene exactly as plotScene runs them, split so each can be timed.
struct ScenePlot {
    AxisRange xRange, yRange;
    ViewTransform view;
    explicit ScenePlot(const SceneDefinition& s)
        : xRange(s.xRange),
          yRange(s.yRange),
          view(makeView(s.elevation, s.roll, s.azimuth, s.distance)) {}
};

const SceneDefinition* sceneByIndex(int64_t i) {
    static const SceneDefinition* const scenes[] = {&sineCosineScene, &normalProductScene,
                                                    &mandelbrotScene};
    return scenes[i];
}

void BM_MandelbrotCallsOfSceneC(benchmark::State& state) {
    const Pairs& pairs = sceneCArguments();
    for (auto _ : state) benchmark::DoNotOptimize(bareCalls(pairs));
    state.counters["calls"] = static_cast<double>(pairs.size());
    state.counters["ns/call"] = benchmark::Counter(
        static_cast<double>(pairs.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MandelbrotCallsOfSceneC)->Unit(benchmark::kMillisecond);

void BM_MeasuringPass(benchmark::State& state) {
    const SceneDefinition& scene = *sceneByIndex(state.range(0));
    const ScenePlot p(scene);
    for (auto _ : state) {
        SurfacePlot plot{p.xRange, p.yRange, p.view, BoundingBox{}, scene.surface};
        benchmark::DoNotOptimize(measureSurface(plot, 639, 479, 15));
        benchmark::DoNotOptimize(plot.box);
    }
}
BENCHMARK(BM_MeasuringPass)->DenseRange(0, 2)->ArgName("scene")->Unit(benchmark::kMillisecond);

void BM_DrawingPass(benchmark::State& state) {
    const SceneDefinition& scene = *sceneByIndex(state.range(0));
    const ScenePlot p(scene);
    SurfacePlot plot{p.xRange, p.yRange, p.view, BoundingBox{}, scene.surface};
    if (measureSurface(plot, 639, 479, 15) != 1) state.SkipWithError("scene cannot be drawn");
    NullDevice device;
    GraphicsDevice& target = opaque(device);
    for (auto _ : state) drawSurface(plot, target);
    benchmark::DoNotOptimize(device.sum);
}
BENCHMARK(BM_DrawingPass)->DenseRange(0, 2)->ArgName("scene")->Unit(benchmark::kMillisecond);

// Scene c's two passes and its bare calls, alternating in every iteration so that both see the
// same machine state; the counters give the ratio of the totals and of the fastest rounds.
void BM_SceneCRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const Pairs& pairs = sceneCArguments();
    NullDevice device;
    GraphicsDevice& target = opaque(device);
    double plotTotal = 0.0, bareTotal = 0.0, plotBest = 1e30, bareBest = 1e30;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(plotScene(mandelbrotScene, 639, 479, 15, target));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(bareCalls(pairs));
        const auto t2 = Clock::now();
        const double plot = std::chrono::duration<double>(t1 - t0).count();
        const double bare = std::chrono::duration<double>(t2 - t1).count();
        plotTotal += plot;
        bareTotal += bare;
        plotBest = std::min(plotBest, plot);
        bareBest = std::min(bareBest, bare);
    }
    benchmark::DoNotOptimize(device.sum);
    state.counters["plot_ms"] = plotBest * 1e3;
    state.counters["bare_ms"] = bareBest * 1e3;
    state.counters["ratio"] = plotTotal / bareTotal;
    state.counters["ratio_best"] = plotBest / bareBest;
}
BENCHMARK(BM_SceneCRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The plotter's own work alone: scene c's two passes with a surface that hands back the heights
// of the real one, recorded beforehand in call order.
std::vector<double> replayHeights;
size_t replayNext = 0;
double replay(double, double) {
    return replayNext < replayHeights.size() ? replayHeights[replayNext++] : 0.0;
}

void BM_SceneCPlotterAlone(benchmark::State& state) {
    const Pairs& pairs = sceneCArguments();
    replayHeights.clear();
    for (const auto& [x, y] : pairs) replayHeights.push_back(mandelbrotCount(x, y));
    SceneDefinition scene = mandelbrotScene;
    scene.surface = replay;
    NullDevice device;
    GraphicsDevice& target = opaque(device);
    for (auto _ : state) {
        replayNext = 0;
        plotScene(scene, 639, 479, 15, target);
    }
    if (replayNext != replayHeights.size()) state.SkipWithError("call count changed");
    benchmark::DoNotOptimize(device.sum);
}
BENCHMARK(BM_SceneCPlotterAlone)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
