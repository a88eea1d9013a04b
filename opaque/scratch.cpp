// One set of buffers for the whole process, lent to one picture at a time.
#include "opaque/scratch.h"

namespace {
std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

// Never destroyed, like the threads' workers: the end of the process takes it.
OpaqueScratch& shared() {
    static OpaqueScratch& scratch = *new OpaqueScratch;
    return scratch;
}
}  // namespace

ScratchLease::ScratchLease() : lock_(sharedMutex(), std::try_to_lock), scratch_(nullptr) {
    if (lock_.owns_lock()) {
        scratch_ = &shared();
    } else {
        own_ = std::make_unique<OpaqueScratch>();
        scratch_ = own_.get();
    }
}
