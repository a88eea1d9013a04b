// The library's screen as PNG: a drawn scene read back with libpng is the screen, pixel for pixel.
#include "graphics/screen_png.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>

#include "app/scene_drivers.h"
#include "graphics/graphics.h"
#include "tests/support/png_reader.h"

TEST(ScreenPng, ReadsBackAsADrawnScene) {
    int16_t driver = VGA;
    int16_t mode = VGAHI;
    initgraph(&driver, &mode, nullptr);
    plotMandelbrot();
    const Screen& screen = currentScreen();
    const std::string bytes = encodeScreenPng(screen);
    const DecodedPng png = decodePng(bytes);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, static_cast<unsigned>(kScreenWidth));
    EXPECT_EQ(png.height, static_cast<unsigned>(kScreenHeight));
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.indices.size(), sizeof screen.pixels);
    EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.end(), std::begin(screen.pixels)));
    // The mesh compresses to a few tens of kilobytes even at the fastest level.
    EXPECT_LT(bytes.size(), 40000u);
    RecordProperty("scene_c_png_bytes", static_cast<int>(bytes.size()));
}
