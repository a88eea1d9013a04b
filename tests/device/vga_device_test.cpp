// VgaDevice: every operation reaches the graphics library, the colour on every line.
#include "device/vga_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/scene_drivers.h"
#include "graphics/graphics.h"
#include "graphics/screen.h"
#include "raster/line.h"
#include "scene/scenes.h"
#include "tests/support/recording_device.h"

namespace {

// Rows lie one after another, so (100, 10) on a 640 wide screen is index 6500. Nothing checks the
// range: x and y must be on the screen.
uint8_t pixel(int x, int y) {
    return currentScreen().pixels[y * kScreenWidth + x];
}

// Counts pixels that differ from 0, so a line drawn in colour 0 would go unnoticed; the tests that
// count draw in other colours.
int countSet() {
    const Screen& s = currentScreen();
    return static_cast<int>(
        std::count_if(std::begin(s.pixels), std::end(s.pixels), [](uint8_t p) { return p != 0; }));
}

class VgaDeviceTest : public testing::Test {
protected:
    // screenDevice is shared by all tests; opening it anew clears the pixels and colour the
    // previous test left.
    void SetUp() override { screenDevice.open(); }
};

TEST_F(VgaDeviceTest, OpenEntersTheModeAfresh) {
    screenDevice.drawLine(4, 0, 0, 639, 0);
    // Proves there is something to clear, or the empty screen after the second open would show
    // nothing.
    ASSERT_EQ(pixel(100, 0), 4);
    screenDevice.open();
    EXPECT_EQ(countSet(), 0);
    EXPECT_EQ(currentColor(), 15);
}

TEST_F(VgaDeviceTest, GivesTheLibrarysLimits) {
    GraphicsDevice& device = screenDevice;
    EXPECT_EQ(device.maxX(), 639);
    EXPECT_EQ(device.maxY(), 479);
    EXPECT_EQ(device.maxColor(), 15);
}

TEST_F(VgaDeviceTest, DrawsEachLineInItsOwnColour) {
    GraphicsDevice& device = screenDevice;
    device.drawLine(3, 10, 10, 200, 10);
    EXPECT_EQ(currentColor(), 3);
    device.drawLine(9, 10, 20, 200, 20);
    EXPECT_EQ(currentColor(), 9);
    // Going back to 3 after 9 shows that the colour is set again for a later line.
    device.drawLine(3, 10, 30, 200, 30);
    EXPECT_EQ(currentColor(), 3);
    EXPECT_EQ(pixel(100, 10), 3);
    EXPECT_EQ(pixel(100, 20), 9);
    EXPECT_EQ(pixel(100, 30), 3);
}

TEST_F(VgaDeviceTest, SetsTheColourEvenWhenItIsTheLastOne) {
    screenDevice.drawLine(5, 0, 40, 639, 40);
    // A device that remembered 5 and skipped setting it again would draw the next line in 2.
    setcolor(2);  // behind the device's back
    screenDevice.drawLine(5, 0, 41, 639, 41);
    EXPECT_EQ(pixel(300, 41), 5);
    EXPECT_EQ(currentColor(), 5);
}

// The library keeps the colour as given, while the pixel gets its low four bits: 21 & 15 is 5, and
// -3 & 15 is 13.
TEST_F(VgaDeviceTest, HandsTheColourOnAsItComes) {
    screenDevice.drawLine(21, 0, 50, 639, 50);
    EXPECT_EQ(currentColor(), 21);
    EXPECT_EQ(pixel(0, 50), 5);
    screenDevice.drawLine(-3, 0, 51, 639, 51);
    EXPECT_EQ(currentColor(), -3);
    EXPECT_EQ(pixel(0, 51), 13);
}

TEST_F(VgaDeviceTest, DrawsALineWithEqualEndsAsOnePixel) {
    screenDevice.drawLine(11, 123, 456, 123, 456);
    EXPECT_EQ(countSet(), 1);
    EXPECT_EQ(pixel(123, 456), 11);
    screenDevice.drawLine(11, -5, 7, -5, 7);
    // Still 1: the point at x = -5 is off the screen and adds no pixel.
    EXPECT_EQ(countSet(), 1);
}

TEST_F(VgaDeviceTest, DrawsOffScreenEndsClipped) {
    screenDevice.drawLine(6, -32768, 240, 32767, 240);
    // Exactly one full row, so nothing of the long line wrapped into another.
    EXPECT_EQ(countSet(), 640);
    EXPECT_EQ(pixel(0, 240), 6);
    EXPECT_EQ(pixel(639, 240), 6);
}

TEST_F(VgaDeviceTest, SceneDriversDrawTheirSceneOnTheScreen) {
    const struct {
        const char* name;
        int16_t (*driver)();
        const SceneDefinition& scene;
    } scenes[] = {{"a", plotSineCosine, sineCosineScene},
                  {"b", plotNormalProduct, normalProductScene},
                  {"c", plotMandelbrot, mandelbrotScene}};
    for (const auto& s : scenes) {
        SCOPED_TRACE(s.name);
        // Without this the previous scene's pixels would remain and spoil the comparison.
        screenDevice.open();
        EXPECT_EQ(s.driver(), 0);
        // The scene's lines, drawn again on a canvas of the test's own.
        RecordingDevice recorder;
        plotScene(s.scene, 639, 479, 15, recorder);
        // Two blank pictures would compare equal, and back() below needs at least one line.
        ASSERT_FALSE(recorder.lines.empty());
        // Static keeps this large buffer off the stack, but it also keeps the last scene's pixels,
        // hence the fill.
        static Screen expected;
        std::fill(std::begin(expected.pixels), std::end(expected.pixels), uint8_t{0});
        const CanvasView canvas{expected.pixels, kScreenWidth, kScreenHeight, kScreenWidth};
        for (const LineCall& c : recorder.lines) {
            // Masked as the screen's pixels are; the check of currentColor() below uses the
            // unmasked colour, which the library stores as it came.
            rasterizeLine(canvas, c.x1, c.y1, c.x2, c.y2, static_cast<uint8_t>(c.color & 15));
        }
        EXPECT_TRUE(std::equal(std::begin(expected.pixels), std::end(expected.pixels),
                               std::begin(currentScreen().pixels)));
        EXPECT_EQ(currentColor(), recorder.lines.back().color);
    }
}

}  // namespace
