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
    SightBands bands;
    PieceRuns runs;
};

// A viewer draws picture after picture of the same size: fresh buffers of tens of megabytes
// would cost every frame the kernel's zeroed pages, taken one fault at a time and contended
// between the threads, and their return. So the process keeps one set for the next picture; a
// picture drawn while another holds it gets a set of its own.
class ScratchLease {
public:
    // Kept in this header, as the web build lists the folder's sources by name.
    ScratchLease() : lock_(sharedMutex(), std::try_to_lock), scratch_(nullptr) {
        if (lock_.owns_lock()) {
            scratch_ = &shared();
        } else {
            own_ = std::make_unique<OpaqueScratch>();
            scratch_ = own_.get();
        }
    }
    OpaqueScratch& get() { return *scratch_; }

private:
    static std::mutex& sharedMutex() {
        static std::mutex mutex;
        return mutex;
    }
    // Never destroyed, like the threads' workers: the end of the process takes it.
    static OpaqueScratch& shared() {
        static OpaqueScratch& scratch = *new OpaqueScratch;
        return scratch;
    }

    std::unique_lock<std::mutex> lock_;
    std::unique_ptr<OpaqueScratch> own_;
    OpaqueScratch* scratch_;
};
