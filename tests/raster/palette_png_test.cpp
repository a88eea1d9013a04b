// The 8-bit palette PNG, read back by libpng: header, palette and every index as written.
#include <gtest/gtest.h>

#include "raster/colormap.h"
#include "raster/png.h"
#include "tests/support/png_reader.h"

TEST(PalettePng, ReadsBackWithEveryIndexAndTheColourMap) {
    // Odd sizes and every index, so that a lost column, a flipped row or a swapped channel shows.
    const int width = 37, height = 11;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 256);
    const DecodedPng png =
        decodePng(encodePalettePng(pixels.data(), width, height, width, kInferno, kInfernoSize));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 37u);
    EXPECT_EQ(png.height, 11u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.indices, pixels);
    ASSERT_EQ(png.palette.size(), 256u);
    EXPECT_EQ(png.palette, paletteRgb(kInferno, kInfernoSize));
}

TEST(PalettePng, HonoursThePitch) {
    const uint8_t pixels[] = {1, 2, 99, 3, 4, 99};  // two columns, a pitch of three
    const DecodedPng png = decodePng(encodePalettePng(pixels, 2, 2, 3, kInferno, kInfernoSize));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.indices, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(Colormap, RunsFromNearBlackToLightYellowGettingBrighter) {
    EXPECT_LE(kInferno[0].red + kInferno[0].green + kInferno[0].blue, 8);
    const PaletteColor& top = kInferno[255];
    EXPECT_GT(top.red, 240);
    EXPECT_GT(top.green, 240);
    EXPECT_LT(top.blue, 200);
    // Perceptually ordered: the luma never drops by more than a rounding step.
    double previous = -1.0;
    for (const PaletteColor& c : kInferno) {
        const double luma = 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
        EXPECT_GE(luma, previous - 0.5);
        previous = luma;
    }
}
