// A line drawn in a window of rows sets exactly the pixels of the whole line in those rows, and
// nothing outside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "raster/canvas.h"
#include "raster/line.h"

namespace {
TEST(LineInRows, SetsThePixelsOfTheWholeLineInItsRows) {
    std::mt19937_64 random(7);
    const struct { int width, height; } sizes[] = {{16, 16}, {1, 9}, {9, 1}, {37, 23}, {640, 480}};
    for (const auto& size : sizes) {
        std::uniform_int_distribution<int> near(-50, std::max(size.width, size.height) + 50),
            any(-32768, 32767), row(-3, size.height + 3);
        const int rounds = size.width * size.height > 10000 ? 300 : 3000;
        for (int round = 0; round < rounds; ++round) {
            const bool far = round % 5 == 0;
            const auto end = [&] { return static_cast<int16_t>(far ? any(random) : near(random)); };
            const int16_t x1 = end(), y1 = end(), x2 = end(), y2 = end();
            int begin = row(random), stop = row(random);
            if (round % 7 == 0) stop = begin;  // an empty window
            Canvas whole(size.width, size.height);
            rasterizeLine(whole.view(), x1, y1, x2, y2, 1);
            // A canvas that also covers the rows outside the window shows stray writes.
            Canvas window(size.width, size.height);
            rasterizeLineInRows(window.view(), x1, y1, x2, y2, 1, begin, stop);
            for (int y = 0; y < size.height; ++y) {
                if (y >= begin && y < stop) continue;
                std::fill_n(whole.pixels.begin() + y * size.width, size.width, uint8_t{0});
            }
            ASSERT_EQ(window.pixels, whole.pixels)
                << size.width << " x " << size.height << ": (" << x1 << ", " << y1 << ") to (" << x2
                << ", " << y2 << ") in rows " << begin << " to " << stop;
        }
    }
}
}  // namespace
