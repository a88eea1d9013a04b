// The screen as PNG: read back with libpng it is the screen, pixel for pixel, in the palette.
#include "graphics/screen_png.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>

#include "app/scene_drivers.h"
#include "graphics/graphics.h"
#include "raster/palette.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"

namespace {

// Every colour, in a pattern that differs between left and right, top and bottom, and between
// neighbouring pixels (which share a byte in the file).
const Screen& patternScreen() {
    static Screen screen{};
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            screen.pixels[y * kScreenWidth + x] =
                static_cast<uint8_t>((x * 7 + y * 3 + (x * y) % 5 + (x > 600 ? 1 : 0)) & 15);
        }
    }
    return screen;
}

void expectPngOf(const Screen& screen, const std::string& bytes) {
    const DecodedPng png = decodePng(bytes);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 480u);
    EXPECT_EQ(png.bitDepth, 4);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 16u);
    for (int i = 0; i < kPaletteSize; ++i) {
        EXPECT_EQ(png.palette[static_cast<size_t>(i)],
                  static_cast<uint32_t>(kPalette[i].red << 16 | kPalette[i].green << 8 |
                                        kPalette[i].blue));
    }
    ASSERT_EQ(png.indices.size(), sizeof screen.pixels);
    const auto mismatch =
        std::mismatch(png.indices.begin(), png.indices.end(), std::begin(screen.pixels));
    EXPECT_TRUE(mismatch.first == png.indices.end())
        << "first difference at pixel " << (mismatch.first - png.indices.begin());
}

TEST(Png, ReadsBackAsTheScreen) {
    expectPngOf(patternScreen(), encodeScreenPng(patternScreen()));
    static const Screen black{};
    expectPngOf(black, encodeScreenPng(black));
}

TEST(Png, ReadsBackAsADrawnScene) {
    int16_t driver = VGA;
    int16_t mode = VGAHI;
    initgraph(&driver, &mode, nullptr);
    plotMandelbrot();
    const std::string bytes = encodeScreenPng(currentScreen());
    expectPngOf(currentScreen(), bytes);
    // The mesh compresses to a few tens of kilobytes even at the fastest level.
    EXPECT_LT(bytes.size(), 40000u);
    RecordProperty("scene_c_png_bytes", static_cast<int>(bytes.size()));
}

TEST(Png, WritesTheFileAndReplacesAnOldOne) {
    ScratchFolder folder;
    const std::string path = folder.file("screen.png");
    std::string error;
    static const Screen black{};
    ASSERT_TRUE(writeScreenPng(black, path, error)) << error;
    ASSERT_TRUE(writeScreenPng(patternScreen(), path, error)) << error;
    expectPngOf(patternScreen(), readFile(path));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"screen.png"});
}

TEST(Png, NamesTheFileAndTheReasonWhenItCannotWrite) {
    ScratchFolder folder;
    std::string error;
    const std::string missing = folder.file("no-such-folder/screen.png");
    EXPECT_FALSE(writeScreenPng(patternScreen(), missing, error));
    EXPECT_EQ(error, missing + ": No such file or directory");

    std::filesystem::create_directory(folder.file("taken"));
    EXPECT_FALSE(writeScreenPng(patternScreen(), folder.file("taken"), error));
    EXPECT_EQ(error, folder.file("taken") + ": Is a directory");
    // Nothing half-written is left behind.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken"});
}

}  // namespace
