// Keeping the snapshot file in step with what is shown.
#include "graphics/snapshot.h"

#include <cstdio>

#include "graphics/screen_png.h"

void updateSnapshot(Snapshot& snapshot, const Screen& screen, uint64_t screenVersion) {
    if (snapshot.path.empty()) return;
    // Without the written flag, a first screen of version 0 would match the initial writtenVersion
    // of 0 and never be saved.
    if (snapshot.written && snapshot.writtenVersion == screenVersion) return;
    std::string error;
    if (writeScreenPng(screen, snapshot.path, error)) {
        snapshot.written = true;
        snapshot.writtenVersion = screenVersion;
    } else if (!snapshot.failureReported) {
        // A later success does not clear this, so further failures stay silent.
        snapshot.failureReported = true;
        std::fprintf(stderr, "SURFACES_SNAPSHOT: cannot write %s\n", error.c_str());
    }
}
