// The recording device and the shared call sequence.
#include "tests/support/recording_device.h"

namespace {
// Starts at 0 in each thread, so the first call numbered there gets 1.
thread_local long sequence = 0;
}

long nextCallSequence() {
    return ++sequence;
}

bool operator==(const LineCall& a, const LineCall& b) {
    return a.color == b.color && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

std::ostream& operator<<(std::ostream& out, const LineCall& line) {
    return out << "{colour " << line.color << ", (" << line.x1 << ", " << line.y1 << ") to ("
               << line.x2 << ", " << line.y2 << ")}";
}

// Both vectors grow together, so lineSequence[i] is the place of lines[i]; a test that clears one
// must clear the other.
void RecordingDevice::drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    lines.push_back(LineCall{color, x1, y1, x2, y2});
    lineSequence.push_back(nextCallSequence());
}
