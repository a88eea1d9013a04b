// A line drawn in a window of rows sets exactly the pixels of the whole line in those rows, and
// nothing outside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

namespace {
// The pixels listed for a line, from its first end to its second, are the pixels the line sets,
// ties included, so that a stretch of them drawn alone matches the whole line there.
TEST(LinePixels, AreThePixelsOfTheLineInOrderFromItsFirstEnd) {
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> near(-20, 80);
    std::vector<LinePixel> pixels;
    for (int round = 0; round < 5000; ++round) {
        const auto end = [&] { return static_cast<int16_t>(near(random)); };
        const int16_t x1 = end(), y1 = end(), x2 = end(), y2 = end();
        Canvas whole(60, 60);
        rasterizeLine(whole.view(), x1, y1, x2, y2, 1);
        linePixels(x1, y1, x2, y2, pixels);
        Canvas listed(60, 60);
        for (const LinePixel& p : pixels) {
            if (p.x >= 0 && p.y >= 0 && p.x < 60 && p.y < 60)
                listed.pixels[static_cast<size_t>(p.y * 60 + p.x)] = 1;
        }
        ASSERT_EQ(listed.pixels, whole.pixels) << x1 << " " << y1 << " " << x2 << " " << y2;
        ASSERT_EQ(pixels.size(),
                  static_cast<size_t>(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1));
        ASSERT_TRUE(pixels.front().x == x1 && pixels.front().y == y1);
        ASSERT_TRUE(pixels.back().x == x2 && pixels.back().y == y2);
        for (size_t i = 1; i < pixels.size(); ++i) {
            ASSERT_LE(std::abs(pixels[i].x - pixels[i - 1].x), 1);
            ASSERT_LE(std::abs(pixels[i].y - pixels[i - 1].y), 1);
        }
    }
}
}  // namespace

namespace {
// A band of rows takes exactly the line's pixels that lie in it, in the line's order, for short
// lines, long ones with ends far off the band, and bands that hold none of the line.
TEST(LinePixels, InRowsAreTheLinesPixelsInThoseRowsInOrder) {
    std::mt19937_64 random(12);
    std::uniform_int_distribution<int> near(-20, 80);
    std::uniform_int_distribution<int> far(-32768, 32767);
    std::uniform_int_distribution<int> row(-30, 90);
    std::vector<LinePixel> pixels, inRows;
    for (int round = 0; round < 20000; ++round) {
        const auto end = [&] {
            return static_cast<int16_t>(round % 4 == 0 ? far(random) : near(random));
        };
        const int16_t x1 = end(), y1 = end(), x2 = end(), y2 = end();
        const int a = row(random), b = row(random);
        const int rowBegin = std::min(a, b), rowEnd = std::max(a, b) + (round % 7 == 0 ? 0 : 1);
        linePixels(x1, y1, x2, y2, pixels);
        std::vector<LinePixel> expected;
        for (const LinePixel& p : pixels) {
            if (rowBegin <= p.y && p.y < rowEnd) expected.push_back(p);
        }
        linePixelsInRows(x1, y1, x2, y2, rowBegin, rowEnd, inRows);
        ASSERT_EQ(inRows.size(), expected.size())
            << x1 << " " << y1 << " " << x2 << " " << y2 << " rows " << rowBegin << " " << rowEnd;
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_TRUE(inRows[i].x == expected[i].x && inRows[i].y == expected[i].y)
                << x1 << " " << y1 << " " << x2 << " " << y2 << " rows " << rowBegin << " "
                << rowEnd << " at " << i;
        }
    }
}
}  // namespace
