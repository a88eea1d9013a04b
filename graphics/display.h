// Display back ends: where the screen is shown. The library picks one of those the program offers
// when the mode is entered (window, terminal, or none) and tells it when the picture should be
// brought up to date.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "graphics/screen.h"

class Display {
public:
    virtual ~Display() = default;
    // The screen changed; a back end that refreshes while drawing may do so here, rate-limited
    // so that drawing is not slowed. Called often: must be cheap.
    virtual void screenChanged(const Screen&) {}
    // Bring the picture fully up to date: the program is about to write to the console or to
    // wait for a key.
    virtual void show(const Screen& screen) = 0;
    // The program waits for a key until the next change or show; a display the user may watch
    // alone (a window) says so.
    virtual void awaitingKey() {}
    // A descriptor that becomes readable when the display has events (keys, close, expose),
    // or -1 if the display has none or cannot offer one (then pollEvents is called every ~10 ms).
    virtual int eventFd() const { return -1; }
    // Handles pending events (redraw on expose and resize). Returns true with a key code when the
    // user pressed a key or closed the window; a two-code key gives 0 first, then its scan code.
    virtual bool pollEvents(const Screen&, unsigned char& /*key*/) { return false; }
    // One line for the user on standard error, such as why another back end did not start.
    // The terminal back end holds it until it has drawn the picture, which would cover it.
    virtual void note(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }
};

// The window and terminal back ends are targets of their own (displays/), which a program links
// and hands to the library (display_choice.h); this one shows nothing and always starts.
std::unique_ptr<Display> openOffscreenDisplay();
