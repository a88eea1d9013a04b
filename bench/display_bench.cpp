// Time to show one frame of scene c on each display: the terminal's symbols and images written
// to /dev/null at a few terminal sizes, and the window when a desktop ($DISPLAY) is there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/scene_drivers.h"
#include "displays/window_display.h"
#include "graphics/graphics.h"
#include "terminal/terminal_format.h"
#include "terminal/terminal_picture.h"

namespace {
const Screen& sceneC() {
    static const bool drawn = [] {
        setenv("SURFACES_DISPLAY", "none", 1);
        int16_t driver = VGA;
        int16_t mode = VGAHI;
        initgraph(&driver, &mode, nullptr);
        plotMandelbrot();
        return true;
    }();
    (void)drawn;
    return currentScreen();
}

struct TerminalCase {
    const char* name;
    TerminalFormat format;
    TerminalSize size;
};

// What a terminal frame costs: sampling, chafa, and writing the bytes out.
void terminalFrame(benchmark::State& state, TerminalCase c) {
    const Screen& screen = sceneC();
    const int sink = open("/dev/null", O_WRONLY);
    const PictureLayout layout =
        pictureLayout(c.size, c.format.protocol, 2, kScreenWidth, kScreenHeight);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string picture = encodeTerminalPicture(screen.pixels, kScreenWidth,
                                                          kScreenHeight, c.format, layout, c.size);
        bytes = picture.size();
        if (write(sink, picture.data(), picture.size()) < 0) state.SkipWithError("write failed");
    }
    close(sink);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["cells"] = layout.columns * layout.rows;
}

// The window, or nothing with the benchmark skipped for the reason it could not open.
std::unique_ptr<Display> openWindowOrSkip(benchmark::State& state) {
    std::string reason;
    std::unique_ptr<Display> display = openWindowDisplay(reason);
    if (!display) state.SkipWithError(reason.c_str());
    return display;
}

// A frame in the window at the size it starts with (the largest whole multiple of 640 x 480
// that fits the desktop with a margin): palette to texture, scaling, presenting.
void windowFrame(benchmark::State& state) {
    const std::unique_ptr<Display> display = openWindowOrSkip(state);
    if (!display) return;
    const Screen& screen = sceneC();
    for (auto _ : state) display->show(screen);
}

// What the window adds to drawing scene c: one screenChanged per line, 206,082 of them, with a
// refresh whenever a sixtieth of a second has passed.
void windowWhileDrawing(benchmark::State& state) {
    const std::unique_ptr<Display> display = openWindowOrSkip(state);
    if (!display) return;
    const Screen& screen = sceneC();
    for (auto _ : state) {
        for (int i = 0; i < 206082; ++i) display->screenChanged(screen);
    }
}
}  // namespace

int main(int argc, char** argv) {
    using P = TerminalProtocol;
    using C = SymbolColors;
    const TerminalCase cases[] = {
        {"symbols_truecolor_80x24", {P::symbols, C::direct}, {80, 24, 10, 20}},
        {"symbols_240_80x24", {P::symbols, C::colors240}, {80, 24, 10, 20}},
        {"symbols_truecolor_200x60", {P::symbols, C::direct}, {200, 60, 10, 20}},
        {"sixel_80x24_shrunk", {P::sixel, C::colors240}, {80, 24, 10, 20}},
        {"sixel_64x26_once", {P::sixel, C::colors240}, {64, 26, 10, 20}},
        {"sixel_200x60_twice", {P::sixel, C::colors240}, {200, 60, 10, 20}},
        {"kitty_200x60_twice", {P::kitty, C::direct}, {200, 60, 10, 20}},
    };
    for (const TerminalCase& c : cases) {
        benchmark::RegisterBenchmark((std::string("TerminalFrame/") + c.name).c_str(),
                                     terminalFrame, c)
            ->Unit(benchmark::kMillisecond);
    }
    const char* desktop = std::getenv("DISPLAY");
    if (desktop != nullptr && desktop[0] != '\0') {
        benchmark::RegisterBenchmark("WindowFrame/starting_size", windowFrame)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("WindowScreenChanged/scene_c_lines", windowWhileDrawing)
            ->Unit(benchmark::kMillisecond);
    } else {
        std::fprintf(stderr, "display_bench: no DISPLAY, so the window is not measured\n");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
