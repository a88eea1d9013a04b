// A built-in surface function seen a row at a time, for the engine.
#pragma once

#include "geometry/point3.h"
#include "plot/engine.h"
#include "scene/surfaces.h"

// Calls the function once a point, exactly as the passes do (the counts of the Mandelbrot set
// several points at a time, the same doubles); the built-in functions keep no state, so any
// number of threads may share one.
class FunctionSurface final : public RowSurface {
public:
    explicit FunctionSurface(SurfaceFunction function) : function_(function) {}

    void evaluateRow(const double* xs, size_t count, double y, double* heights) const override {
        if (function_ == mandelbrotCount) {
            mandelbrotCounts(xs, count, y, heights);
            return;
        }
        for (size_t i = 0; i < count; ++i) heights[i] = function_(xs[i], y);
    }

private:
    SurfaceFunction function_;
};
