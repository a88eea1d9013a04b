// Counts and records the calls of a surface function while it stands in for the real one.
#pragma once

#include <vector>

#include "geometry/point3.h"

struct SurfaceCall {
    double x;
    double y;
    long sequence;  // place in the call sequence shared with RecordingDevice
};

// While a recorder lives, function() is a SurfaceFunction that records its arguments and returns
// the wrapped function's value. One recorder per thread at a time.
class SurfaceRecorder {
public:
    explicit SurfaceRecorder(SurfaceFunction wrapped);
    ~SurfaceRecorder();
    SurfaceRecorder(const SurfaceRecorder&) = delete;
    SurfaceRecorder& operator=(const SurfaceRecorder&) = delete;

    SurfaceFunction function() const;
    const std::vector<SurfaceCall>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

private:
    static double record(double x, double y);

    SurfaceFunction wrapped_;
    SurfaceRecorder* previous_;
    std::vector<SurfaceCall> calls_;
};
