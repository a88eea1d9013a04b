// The large buffers of an opaque picture, kept from one picture for the next.
#pragma once

#include <memory>
#include <mutex>

#include "opaque/depth_buffer.h"
#include "opaque/hidden_lines.h"
#include "opaque/screen_mesh.h"

struct OpaqueScratch {
    ScreenMesh screen;
    DepthBuffer depth;
    LastInSight last;
    PieceRuns runs;
};

// A viewer draws picture after picture of the same size: fresh buffers of tens of megabytes
// would cost every frame the kernel's zeroed pages, taken one fault at a time and contended
// between the threads, and their return. So the process keeps one set for the next picture; a
// picture drawn while another holds it gets a set of its own.
class ScratchLease {
public:
    ScratchLease();
    OpaqueScratch& get() { return *scratch_; }

private:
    std::unique_lock<std::mutex> lock_;
    std::unique_ptr<OpaqueScratch> own_;
    OpaqueScratch* scratch_;
};
