// The default view: fixed angles, and a distance from the plot's size.
#include "render/default_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/grid_walk.h"

namespace {
// Measures how far a plot reaches from the origin and sets the eye's distance from that. Both
// largestMagnitude overloads pass their values through widen, and the result is meant for
// setDefaultView, which also accepts 0.
constexpr long long kSubgridSide = 128;

// Skipping infinities and NaN keeps the running maximum finite; signs are dropped, so -7 counts as
// 7.
void widen(double& largest, double value) {
    if (std::isfinite(value)) largest = std::max(largest, std::fabs(value));
}
}  // namespace

void setDefaultView(double largest, SceneDefinition& scene) {
    scene.elevation = 30.0;
    scene.roll = 200.0;
    scene.azimuth = 30.0;
    // The product itself is tested: 1e307 is finite but fifty times it overflows, and the distance
    // then falls back to 1.
    scene.distance = largest > 0.0 && std::isfinite(50.0 * largest) ? 50.0 * largest : 1.0;
}

double largestMagnitude(const SampledSurface& surface) {
    double largest = 0.0;
    std::vector<double> xs;
    walkUpward(surface.xRange, [&](double x) {
        xs.push_back(x);
        return true;
    });
    // Without columns front() and back() would be undefined; 0 leads to distance 1.
    if (xs.empty()) return 0.0;
    // The drawing pass reaches one step past the last x and above the last y.
    widen(largest, xs.front());
    widen(largest, xs.back() + surface.xRange.step);
    widen(largest, surface.yRange.first);
    widen(largest, surface.yRange.last + surface.yRange.step);

    // Integer division: 300 columns give stride 2 and 150 samples, 255 give stride 1 and all 255.
    const auto columnStride = std::max<size_t>(1, xs.size() / kSubgridSide);
    std::vector<double> sampleXs;
    for (size_t i = 0; i < xs.size(); i += columnStride) sampleXs.push_back(xs[i]);
    const long long rows = countWalk(surface.yRange, true, kSubgridSide * kSubgridSide);
    const long long rowStride = std::max(1LL, rows / kSubgridSide);
    std::vector<double> heights(sampleXs.size());
    long long row = 0;
    walkDownward(surface.yRange, [&](double y) {
        if (row++ % rowStride == 0) {
            surface.surface->evaluateRow(sampleXs.data(), sampleXs.size(), y, heights.data());
            for (double z : heights) widen(largest, z);
        }
        return true;
    });
    return largest;
}

double largestMagnitude(const HeightMatrix& matrix) {
    double largest = 0.0;
    for (double v : {matrix.xFirst, matrix.xLast, matrix.yFirst, matrix.yLast}) widen(largest, v);
    for (double z : matrix.heights) widen(largest, z);
    for (double x : matrix.vertexX) widen(largest, x);
    for (double y : matrix.vertexY) widen(largest, y);
    return largest;
}
