// How often the window may be drawn while the program draws: often enough to follow the drawing,
// rarely enough that drawing the window costs a bounded share of the time at any window size.
#pragma once

struct WindowPace {
    double secondsPerPixel = 0;  // what the last drawing of the window cost, per output pixel
    double lastEnd = 0;          // when it ended, in seconds on a steady clock
};

// At most 60 pictures a second, and after each at least four times its cost spent on other work,
// so that the window takes at most a fifth of the time. The cost of the next picture is judged
// from the last one's by the number of output pixels, so a window that has just grown is not
// drawn before its new cost has been allowed for.
constexpr double kFastestRefreshSeconds = 1.0 / 60;
constexpr double kOtherWorkPerRefreshCost = 4;

// Notes a drawing of `pixels` output pixels that ran from `start` to `end`.
void noteWindowDrawn(WindowPace& pace, long long pixels, double start, double end);

// The earliest moment at which the window, now of `pixels` output pixels, may be drawn again.
double nextWindowDrawing(const WindowPace& pace, long long pixels);
