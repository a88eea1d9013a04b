// A formula's evaluation over rows of 1001 points: the surface as the engine calls it (one
// muparser evaluation a point), muparser's bulk mode over the same rows on 1, 4 or all OpenMP
// threads, and the same arithmetic compiled.
#include <benchmark/benchmark.h>
#include <muParser.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "surface/formula.h"

namespace {
constexpr const char* kFormula = "sin(x*y) + cos(x)*exp(-y*y)";
constexpr size_t kColumns = 1001;

std::vector<double> rowXs() {
    std::vector<double> xs(kColumns);
    for (size_t i = 0; i < kColumns; ++i) xs[i] = -2.0 + 0.004 * static_cast<double>(i);
    return xs;
}

void FormulaSurfaceRow(benchmark::State& state) {
    FormulaError error;
    const auto surface = FormulaSurface::compile(kFormula, error);
    const std::vector<double> xs = rowXs();
    std::vector<double> heights(kColumns);
    double y = -2.0;
    for (auto _ : state) {
        surface->evaluateRow(xs.data(), kColumns, y, heights.data());
        benchmark::DoNotOptimize(heights.data());
        y += 0.004;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kColumns));
}
BENCHMARK(FormulaSurfaceRow);

// Bulk mode reads every variable from an array of the bulk's length, compiles the formula again
// on each call, and spreads the bulk over OpenMP threads: as many as the argument says, 0 for
// OpenMP's own choice.
void MuparserBulkRow(benchmark::State& state) {
    omp_set_num_threads(state.range(0) > 0 ? static_cast<int>(state.range(0))
                                           : omp_get_num_procs());
    std::vector<double> xs = rowXs(), ys(kColumns), heights(kColumns);
    mu::Parser parser;
    parser.DefineVar("x", xs.data());
    parser.DefineVar("y", ys.data());
    parser.SetExpr(kFormula);
    double y = -2.0;
    for (auto _ : state) {
        std::fill(ys.begin(), ys.end(), y);
        parser.Eval(heights.data(), static_cast<int>(kColumns));
        benchmark::DoNotOptimize(heights.data());
        y += 0.004;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kColumns));
}
BENCHMARK(MuparserBulkRow)->Arg(1)->Arg(4)->Arg(0);

void CompiledRow(benchmark::State& state) {
    const std::vector<double> xs = rowXs();
    std::vector<double> heights(kColumns);
    double y = -2.0;
    for (auto _ : state) {
        for (size_t i = 0; i < kColumns; ++i) {
            const double x = xs[i];
            heights[i] = std::sin(x * y) + std::cos(x) * std::exp(-y * y);
        }
        benchmark::DoNotOptimize(heights.data());
        y += 0.004;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kColumns));
}
BENCHMARK(CompiledRow);
}  // namespace

BENCHMARK_MAIN();
