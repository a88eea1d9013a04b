// From a key press to the new picture in surfaces-view's window, on an X server of its own: the
// key goes in through XTEST as a keyboard's would, and the time runs until the window's title
// changes, which the viewer sets once the new frame has been handed to the server.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_exit.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {
constexpr int kWaitMs = 20000;

// The viewer's top-level window, found by its title.
Window findViewer(::Display* x) {
    for (int tries = 0; tries < kWaitMs / 10; ++tries) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count; ++i) {
                char* name = nullptr;
                if (XFetchName(x, children[i], &name) != 0 && name != nullptr) {
                    const bool ours = std::string(name).rfind("surfaces-view --view=", 0) == 0;
                    XFree(name);
                    if (ours) {
                        const Window found = children[i];
                        XFree(children);
                        return found;
                    }
                }
            }
            if (children != nullptr) XFree(children);
        }
        usleep(10000);
    }
    return 0;
}

// Waits for the next change of the window's title.
bool titleChanged(::Display* x, Window window, Atom netName) {
    for (;;) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == PropertyNotify && event.xproperty.window == window &&
            (event.xproperty.atom == netName || event.xproperty.atom == XA_WM_NAME)) {
            return true;
        }
    }
}

void keyToPicture(benchmark::State& state, const char* scene, const char* size) {
    XvfbServer server("2048x1200x24");
    if (server.name().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back("SURFACES_DISPLAY=window");
    const pid_t viewer = fork();
    if (viewer == 0) {
        execChild(SURFACES_VIEW_PROGRAM, {scene, "--size", size}, env, {});
    }
    ::Display* x = XOpenDisplay(server.name().c_str());
    const Window window = x != nullptr ? findViewer(x) : 0;
    if (window == 0) {
        state.SkipWithError("no viewer window showed");
        if (x != nullptr) XCloseDisplay(x);
        killAndReap(viewer);
        return;
    }
    XSelectInput(x, window, PropertyChangeMask);
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
    const Atom netName = XInternAtom(x, "_NET_WM_NAME", False);
    const KeyCode right = XKeysymToKeycode(x, XK_Right);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        XTestFakeKeyEvent(x, right, True, CurrentTime);
        XTestFakeKeyEvent(x, right, False, CurrentTime);
        XFlush(x);
        // SDL sets both titles; one change is the new frame's.
        titleChanged(x, window, netName);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Let the second title property and anything else of this frame pass.
        usleep(30000);
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
        }
    }
    XCloseDisplay(x);
    kill(viewer, SIGTERM);
    int status = 0;
    if (!waitForExit(viewer, kWaitMs, status)) killAndReap(viewer);
}
}  // namespace

BENCHMARK_CAPTURE(keyToPicture, scene_c_640x480, "c", "640x480")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(keyToPicture, scene_c_1920x1080, "c", "1920x1080")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

BENCHMARK_MAIN();
