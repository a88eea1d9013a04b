// The window's drawing rate, bounded by the cost of the last drawing.
#include "window/window_pace.h"

#include <algorithm>

void noteWindowDrawn(WindowPace& pace, long long pixels, double start, double end) {
    pace.secondsPerPixel =
        pixels > 0 ? std::max(0.0, end - start) / static_cast<double>(pixels) : 0;
    pace.lastEnd = end;
}

double nextWindowDrawing(const WindowPace& pace, long long pixels) {
    const double cost = pace.secondsPerPixel * static_cast<double>(std::max(0LL, pixels));
    return pace.lastEnd + std::max(kFastestRefreshSeconds, kOtherWorkPerRefreshCost * cost);
}
