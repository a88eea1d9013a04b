// Screens for the display tests.
#include "tests/support/pictures.h"

#include <sstream>

#include <cstdlib>

#include "app/scene_drivers.h"
#include "graphics/graphics.h"

const Screen& sceneAScreen() {
    // The drawing runs once, on the first call; later calls skip it and hand back currentScreen()
    // as it then stands. The environment variable is set before initgraph so that it is already in
    // place when graphics start, and it stays set for the rest of the process.
    static const bool drawn = [] {
        setenv("SURFACES_DISPLAY", "none", 1);
        int16_t driver = VGA;
        int16_t mode = VGAHI;
        initgraph(&driver, &mode, nullptr);
        plotSineCosine();
        return true;
    }();
    (void)drawn;
    return currentScreen();
}

const Screen& patternScreen() {
    static const Screen screen = [] {
        Screen s{};
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                // Bars 20 + 3 * colour pixels wide, bottom half only, so up and down differ.
                int color = 0;
                // Walks the bars from the left until one holds x. Bar 0 covers columns 0 to 19,
                // bar 1 20 to 42 and bar 2 43 to 68, so x = 50 gets colour 2. The sixteen widths
                // add up to 680; a column past that would stay 0.
                for (int c = 0, left = 0; c < 16; left += 20 + 3 * c, ++c) {
                    if (x >= left && x < left + 20 + 3 * c) color = c;
                }
                s.pixels[y * kScreenWidth + x] =
                    y >= kScreenHeight / 2 ? static_cast<uint8_t>(color) : 0;
            }
        }
        for (int x = 1; x < kScreenWidth - 1; ++x) {
            s.pixels[1 * kScreenWidth + x] = 15;
            s.pixels[(kScreenHeight - 2) * kScreenWidth + x] = 15;
        }
        for (int y = 1; y < kScreenHeight - 1; ++y) {
            s.pixels[y * kScreenWidth + 1] = 15;
            s.pixels[y * kScreenWidth + kScreenWidth - 2] = 15;
        }
        // Drawn after the bars, because its last eight pixels reach into the bottom half and must
        // overwrite them.
        for (int i = 0; i < kScreenHeight / 2; ++i) s.pixels[(i + 8) * kScreenWidth + i + 40] = 14;
        for (int y = 10; y < 30; ++y) {
            for (int x = 10; x < 22; ++x) s.pixels[y * kScreenWidth + x] = 12;
        }
        return s;
    }();
    return screen;
}

std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool onlyBlockSymbols(const std::string& line) {
    for (size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == ' ') {
            ++i;
            continue;
        }
        // A lead byte of E2 with two more bytes covers U+2000 to U+2FFF, which includes the whole
        // block range; a sequence cut off by the end of the line is refused. E2 96 88 gives 0x2000
        // + 0x580 + 0x08 = U+2588, which passes. An empty line passes too.
        if (c != 0xE2 || i + 2 >= line.size()) return false;
        const auto b1 = static_cast<unsigned char>(line[i + 1]);
        const auto b2 = static_cast<unsigned char>(line[i + 2]);
        const int code = ((c & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
        if (code < 0x2580 || code > 0x259F) return false;
        i += 3;
    }
    return true;
}
