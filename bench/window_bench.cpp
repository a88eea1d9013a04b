// Drawing scene c while the window follows it, at window sizes from 640 x 480 to 16000 x 16000:
// the refreshes during drawing must cost a bounded share at every size. Needs a desktop
// ($DISPLAY) large enough, such as Xvfb -screen 0 16384x16384x24, and xdotool for the resizing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/scene_drivers.h"
#include "console/console_listener.h"
#include "displays/window_display.h"
#include "graphics/display_choice.h"
#include "graphics/graphics.h"
#include "graphics/show_moments.h"

namespace {
void enterMode() {
    offerDisplays({openWindowDisplay, nullptr});
    int16_t driver = VGA;
    int16_t mode = VGAHI;
    initgraph(&driver, &mode, nullptr);
}

// Resizes this process's window and lets it take in the new size (and draw once at it).
bool resizeWindow(int width, int height) {
    static const std::string window = [] {
        const std::string search = "xdotool search --sync --pid " + std::to_string(getpid());
        std::string id;
        if (FILE* out = popen(search.c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, out) != nullptr) id = std::to_string(std::atol(line));
            pclose(out);
        }
        return id;
    }();
    const std::string command = "xdotool windowsize " + window + " " + std::to_string(width) + " " +
                                std::to_string(height) + " >/dev/null 2>&1";
    if (window.empty() || std::system(command.c_str()) != 0) return false;
    unsigned char key = 0;
    for (int i = 0; i < 20; ++i) {
        while (screenShowListener().takeKey(key)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void sceneCInWindow(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    if (!resizeWindow(width, height)) {
        state.SkipWithError("xdotool could not resize the window");
        return;
    }
    for (auto _ : state) {
        enterMode();  // clears the screen, as a new run would
        plotMandelbrot();
    }
}
// The picture brought fully up to date once, as before the closing line: one drawing of the
// whole window at its size.
void finalPicture(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    if (!resizeWindow(width, height)) {
        state.SkipWithError("xdotool could not resize the window");
        return;
    }
    for (auto _ : state) screenShowListener().consoleWillWrite();
}
}  // namespace

int main(int argc, char** argv) {
    const char* desktop = std::getenv("DISPLAY");
    if (desktop == nullptr || desktop[0] == '\0') {
        std::fprintf(stderr, "window_bench: no DISPLAY, so nothing is measured\n");
        return 0;
    }
    setenv("SURFACES_DISPLAY", "window", 1);
    unsetenv("WAYLAND_DISPLAY");
    enterMode();
    const int sizes[][2] = {{640, 480}, {2560, 1920}, {7680, 4320}, {16000, 16000}, {640, 480}};
    for (const auto& size : sizes) {
        benchmark::RegisterBenchmark("SceneCInWindow", sceneCInWindow)
            ->Args({size[0], size[1]})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("FinalPicture", finalPicture)
            ->Args({size[0], size[1]})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
