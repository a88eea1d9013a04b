// A surface function evaluated a row at a time, for the engine.
#pragma once

#include <cstddef>

#include "geometry/point3.h"
#include "plot/engine.h"

class FunctionRows final : public RowSurface {
public:
    explicit FunctionRows(SurfaceFunction function) : function_(function) {}

    void evaluateRow(const double* xs, size_t count, double y, double* heights) const override {
        for (size_t i = 0; i < count; ++i) heights[i] = function_(xs[i], y);
    }

private:
    SurfaceFunction function_;
};
