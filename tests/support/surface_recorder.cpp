// The recording stand-in for a surface function: a plain function that finds its recorder
// through a thread-local pointer, since a SurfaceFunction carries no state.
#include "tests/support/surface_recorder.h"

#include "tests/support/recording_device.h"

namespace {
thread_local SurfaceRecorder* active = nullptr;
}

SurfaceRecorder::SurfaceRecorder(SurfaceFunction wrapped) : wrapped_(wrapped), previous_(active) {
    active = this;
}

SurfaceRecorder::~SurfaceRecorder() {
    active = previous_;
}

SurfaceFunction SurfaceRecorder::function() const {
    return &SurfaceRecorder::record;
}

double SurfaceRecorder::record(double x, double y) {
    active->calls_.push_back(SurfaceCall{x, y, nextCallSequence()});
    return active->wrapped_(x, y);
}
