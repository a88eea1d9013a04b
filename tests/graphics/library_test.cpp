// The library calls: mode entry, colours, lines on the screen, limits, and calls out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fresh_process.h"
#include "graphics/graphics.h"
#include "graphics/screen.h"
#include "graphics/show_moments.h"
#include "raster/line.h"
#include "raster/palette.h"

namespace {

// Both arguments go in and come out: an accepted entry leaves the numbers as they are, a refused
// one makes the driver negative.
void enterMode() {
    int16_t driver = VGA;
    int16_t mode = VGAHI;
    initgraph(&driver, &mode, nullptr);
    ASSERT_EQ(driver, VGA);
    ASSERT_EQ(mode, VGAHI);
}

// Pixels lie row by row, a byte each: (50, 10) is at 10 * 640 + 50 = 6450. The index is used as
// computed, so x must stay within 0 to 639 and y within 0 to 479.
uint8_t pixel(int x, int y) {
    return currentScreen().pixels[y * kScreenWidth + x];
}

bool screenIsBlack() {
    const Screen& s = currentScreen();
    return std::all_of(std::begin(s.pixels), std::end(s.pixels), [](uint8_t p) { return p == 0; });
}

TEST(Palette, HoldsTheDefaultSixteenColours) {
    const uint32_t expected[kPaletteSize] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    for (int i = 0; i < kPaletteSize; ++i) {
        const PaletteColor c = kPalette[i];
        // Packs the colour as 0xRRGGBB: colour 6 has red 0xAA, green 0x55 and blue 0, which gives
        // 0xAA5500.
        EXPECT_EQ(static_cast<uint32_t>(c.red << 16 | c.green << 8 | c.blue), expected[i])
            << "colour " << i;
    }
}

TEST(Graphics, GivesTheLimitsOfTheMode) {
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    EXPECT_EQ(getmaxcolor(), 15);
    enterMode();
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    EXPECT_EQ(getmaxcolor(), 15);
}

TEST(Graphics, EntersTheModeBlackWithColourFifteen) {
    enterMode();
    EXPECT_TRUE(screenIsBlack());
    EXPECT_EQ(currentColor(), 15);
    line(0, 0, 639, 479);
    EXPECT_EQ(pixel(0, 0), 15);
    EXPECT_EQ(pixel(639, 479), 15);
}

TEST(Graphics, EnteringAgainClearsTheScreenAndResetsTheColour) {
    enterMode();
    setcolor(4);
    line(10, 10, 100, 10);
    ASSERT_EQ(pixel(50, 10), 4);
    enterMode();
    EXPECT_TRUE(screenIsBlack());
    EXPECT_EQ(currentColor(), 15);
}

// The colour is kept as it was given, and only drawing cuts it down: 100 is 0x64 and shows as 4,
// -1 has all bits set and shows as 15, while currentColor still returns 100 and -1.
TEST(Graphics, LetsOnlyTheLowFourBitsOfTheColourReachTheScreen) {
    enterMode();
    const struct {
        int16_t color;
        uint8_t shown;
    } cases[] = {{0, 0},   {9, 9},      {15, 15},    {16, 0},   {17, 1}, {-1, 15},
                 {-16, 0}, {0x7FF3, 3}, {-32768, 0}, {255, 15}, {100, 4}};
    int16_t y = 0;
    for (const auto& c : cases) {
        setcolor(c.color);
        EXPECT_EQ(currentColor(), c.color);
        line(0, y, 639, y);
        EXPECT_EQ(pixel(0, y), c.shown) << "colour " << c.color;
        EXPECT_EQ(pixel(639, y), c.shown) << "colour " << c.color;
        ++y;
    }
}

// The same lines go to the library's screen and to a canvas of the test's own, in the same order,
// as later lines cover earlier ones. They include ends at the limits of int16_t, a single point at
// (320, 240), and lines drawn right to left or upwards. The colours are below 16, so both sides
// store the same number.
TEST(Graphics, DrawsOnTheScreenWhatTheRasteriserDraws) {
    enterMode();
    static Screen expected{};
    const CanvasView canvas{expected.pixels, kScreenWidth, kScreenHeight, kScreenWidth};
    const struct {
        int16_t color, x1, y1, x2, y2;
    } lines[] = {{1, -32768, -100, 32767, 600},    {2, 320, 240, 320, 240}, {3, 639, 0, 0, 479},
                 {12, 700, -20, -50, 500},         {13, 5, 5, 5, 32767},    {14, 0, 479, 639, 479},
                 {7, -32768, 32767, 32767, -32768}};
    for (const auto& l : lines) {
        setcolor(l.color);
        line(l.x1, l.y1, l.x2, l.y2);
        rasterizeLine(canvas, l.x1, l.y1, l.x2, l.y2, static_cast<uint8_t>(l.color));
    }
    EXPECT_TRUE(std::equal(std::begin(expected.pixels), std::end(expected.pixels),
                           std::begin(currentScreen().pixels)));
}

TEST(Graphics, DoesNothingHarmfulBeforeTheModeIsEntered) {
    expectInFreshProcess(
        [] {
            setcolor(3);
            line(0, 0, 639, 479);
            line(-32768, -32768, 32767, 32767);
            EXPECT_TRUE(screenIsBlack());
            console::ConsoleListener& listener = screenShowListener();
            listener.consoleWillWrite();
            listener.consoleWillWait();
            EXPECT_EQ(listener.keyEventFd(), -1);
            unsigned char key = 0;
            EXPECT_FALSE(listener.takeKey(key));
            EXPECT_EQ(getmaxx(), 639);
            EXPECT_EQ(getmaxy(), 479);
            EXPECT_EQ(getmaxcolor(), 15);
        },
        "^$");
}

TEST(Graphics, RefusesOtherDriversAndModesAndStaysOff) {
    expectInFreshProcess(
        [] {
            const struct {
                // Each row has one number wrong: VGA is 9 and VGAHI is 2, so the first four are
                // refused for the driver and the last four for the mode.
                int16_t driver, mode;
            } wrong[] = {{0, 2}, {1, 2}, {10, 2}, {-1, 2}, {9, 0}, {9, 1}, {9, 3}, {9, -1}};
            for (const auto& w : wrong) {
                int16_t driver = w.driver;
                int16_t mode = w.mode;
                initgraph(&driver, &mode, nullptr);
                EXPECT_LT(driver, 0) << w.driver << "/" << w.mode;
                EXPECT_EQ(mode, w.mode);
                line(0, 0, 639, 479);
                EXPECT_TRUE(screenIsBlack());
            }
            int16_t mode = VGAHI;
            // A null driver leaves nowhere to report the refusal, so only the black screen below
            // can show it. A null mode is reported through the driver as -2.
            initgraph(nullptr, &mode, nullptr);
            int16_t driver = VGA;
            initgraph(&driver, nullptr, nullptr);
            EXPECT_EQ(driver, -2);
            line(0, 0, 639, 479);
            EXPECT_TRUE(screenIsBlack());
            // The right numbers still work afterwards.
            enterMode();
            line(0, 0, 639, 479);
            // The diagonal passes the middle: at x = 320, y is 320 * 479 / 639, about 239.9, which
            // rounds to 240.
            EXPECT_EQ(pixel(320, 240), 15);
        },
        "^$");
}

// A refused entry leaves the mode, the picture and the colour alone: the old pixels stay, and the
// line on row 1 still comes out in colour 5.
TEST(Graphics, KeepsTheModeWhenALaterEntryIsRefused) {
    enterMode();
    setcolor(5);
    line(0, 0, 10, 0);
    int16_t driver = 3;
    int16_t mode = VGAHI;
    initgraph(&driver, &mode, nullptr);
    EXPECT_EQ(driver, -2);
    EXPECT_EQ(pixel(5, 0), 5);
    line(0, 1, 10, 1);
    EXPECT_EQ(pixel(5, 1), 5);
}

}  // namespace
