// From a key press to the new picture in surfaces-view's window, on an X server of its own: the
// key goes in through XTEST as a keyboard's would, and the time runs until the window's title
// changes, which the viewer sets once the new frame has been handed to the server, for scene c
// and for a 4000 x 4000 grid. Also 30 presses at once, to the picture of the last one, with the
// frames drawn on the way.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// The viewer in its window on an X server of its own, for one benchmark.
class ViewerSession {
public:
    explicit ViewerSession(const std::vector<std::string>& args) : server_("2048x1200x24") {
        if (server_.name().empty()) {
            problem = "Xvfb did not start";
            return;
        }
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
        env.push_back("SURFACES_DISPLAY=window");
        viewer_ = fork();
        if (viewer_ == 0) execChild(SURFACES_VIEW_PROGRAM, args, env, {});
        x = XOpenDisplay(server_.name().c_str());
        window = x != nullptr ? findViewer(x) : 0;
        if (window == 0) {
            problem = "no viewer window showed";
            return;
        }
        XSelectInput(x, window, PropertyChangeMask);
        XSetInputFocus(x, window, RevertToParent, CurrentTime);
        XSync(x, False);
        netName = XInternAtom(x, "_NET_WM_NAME", False);
        right = XKeysymToKeycode(x, XK_Right);
    }
    ~ViewerSession() {
        if (x != nullptr) XCloseDisplay(x);
        if (viewer_ > 0) {
            kill(viewer_, SIGTERM);
            int status = 0;
            if (!waitForExit(viewer_, kWaitMs, status)) killAndReap(viewer_);
        }
    }

    void pressRight() {
        XTestFakeKeyEvent(x, right, True, CurrentTime);
        XTestFakeKeyEvent(x, right, False, CurrentTime);
    }

    // The title (WM_NAME) as it is now.
    std::string title() {
        char* name = nullptr;
        std::string text;
        if (XFetchName(x, window, &name) != 0 && name != nullptr) {
            text = name;
            XFree(name);
        }
        return text;
    }

    // Lets anything left of the last frame pass.
    void settle() {
        usleep(30000);
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
        }
    }

    std::string problem;
    ::Display* x = nullptr;
    Window window = 0;
    Atom netName = 0;
    KeyCode right = 0;

private:
    XvfbServer server_;
    pid_t viewer_ = -1;
};

// One key press to its new picture.
void keyToPicture(benchmark::State& state, const std::vector<std::string>& args) {
    ViewerSession session(args);
    if (!session.problem.empty()) {
        state.SkipWithError(session.problem.c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        session.pressRight();
        XFlush(session.x);
        // SDL sets both titles; one change is the new frame's.
        titleChanged(session.x, session.window, session.netName);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        session.settle();
    }
}

// 30 key presses sent at once, as a held key or a fast hand gives them, to the picture of the
// last one; `frames` counts the pictures drawn on the way (30 if nothing were merged).
void heldKey(benchmark::State& state, const char* scene, const char* size, const char* prefix,
             double azimuth, const char* suffix) {
    constexpr int kPresses = 30;
    ViewerSession session({scene, "--size", size});
    if (!session.problem.empty()) {
        state.SkipWithError(session.problem.c_str());
        return;
    }
    double frames = 0;
    for (auto _ : state) {
        azimuth = azimuth + kPresses * 5.0;
        char expected[160];
        std::snprintf(expected, sizeof expected, "%s%.0f%s", prefix, azimuth, suffix);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPresses; ++i) session.pressRight();
        XFlush(session.x);
        for (;;) {
            XEvent event;
            XNextEvent(session.x, &event);
            if (event.type != PropertyNotify || event.xproperty.atom != XA_WM_NAME) continue;
            frames += 1;
            if (session.title() == expected) break;
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        session.settle();
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
}  // namespace

BENCHMARK_CAPTURE(keyToPicture, scene_c_640x480, {"c", "--size", "640x480"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(keyToPicture, scene_c_1920x1080, {"c", "--size", "1920x1080"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
// A 4000 x 4000 grid: the frames while turning come from a coarser grid.
BENCHMARK_CAPTURE(keyToPicture, grid_4000x4000_1920x1080,
                  {"c", "--x=-2,2,0.001", "--y=-2,2,0.001", "--size", "1920x1080"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(heldKey, scene_c_1920x1080_30_presses, "c", "1920x1080",
                  "surfaces-view --view=80,190,", 230, ",1314.15 1920x1080")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

BENCHMARK_MAIN();
