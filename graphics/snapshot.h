// The snapshot file (SURFACES_SNAPSHOT): the screen as PNG at every moment it is shown, so that a
// person or a test can keep exactly what the program showed.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/screen.h"

struct Snapshot {
    std::string path;  // empty: no snapshot is kept
    bool written = false;
    uint64_t writtenVersion = 0;  // the screen version in the file when written is set
    bool failureReported = false;
};

// Writes the screen to the snapshot file as writeFileAtomically does (the old file stays whole
// until the new one is complete, and keeps its mode; /dev/stdout is written through the
// program's own standard output) unless the file already holds this version of it. A failure is
// reported on stderr in one line with the name quoted, once per run; later shows try again.
void updateSnapshot(Snapshot& snapshot, const Screen& screen, uint64_t screenVersion);
