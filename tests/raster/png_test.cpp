// The 4-bit PNG of a 640 x 480 picture: read back with libpng it is the picture, pixel for pixel,
// in the palette; written to a file atomically, with the file and the reason when it cannot be.
#include "raster/png.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "raster/palette.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight);
};

std::string encoded(const Picture& picture) {
    return encodePng(picture.pixels.data(), kWidth, kHeight, kWidth);
}

bool written(const Picture& picture, const std::string& path, std::string& error) {
    return writePng(picture.pixels.data(), kWidth, kHeight, kWidth, path, error);
}

// Every colour, in a pattern that differs between left and right, top and bottom, and between
// neighbouring pixels (which share a byte in the file).
const Picture& patternPicture() {
    static Picture picture;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            picture.pixels[static_cast<size_t>(y * kWidth + x)] =
                static_cast<uint8_t>((x * 7 + y * 3 + (x * y) % 5 + (x > 600 ? 1 : 0)) & 15);
        }
    }
    return picture;
}

void expectPngOf(const Picture& picture, const std::string& bytes) {
    const DecodedPng png = decodePng(bytes);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 480u);
    EXPECT_EQ(png.bitDepth, 4);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.palette, paletteRgb(kPalette, kPaletteSize));
    ASSERT_EQ(png.indices.size(), picture.pixels.size());
    const auto mismatch =
        std::mismatch(png.indices.begin(), png.indices.end(), picture.pixels.begin());
    EXPECT_TRUE(mismatch.first == png.indices.end())
        << "first difference at pixel " << (mismatch.first - png.indices.begin());
}

TEST(Png, ReadsBackAsThePicture) {
    expectPngOf(patternPicture(), encoded(patternPicture()));
    expectPngOf(Picture{}, encoded(Picture{}));
}

TEST(Png, WritesTheFileAndReplacesAnOldOne) {
    ScratchFolder folder;
    const std::string path = folder.file("picture.png");
    std::string error;
    ASSERT_TRUE(written(Picture{}, path, error)) << error;
    ASSERT_TRUE(written(patternPicture(), path, error)) << error;
    expectPngOf(patternPicture(), readFile(path));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"picture.png"});
}

TEST(Png, NamesTheFileAndTheReasonWhenItCannotWrite) {
    ScratchFolder folder;
    std::string error;
    const std::string missing = folder.file("no-such-folder/picture.png");
    EXPECT_FALSE(written(patternPicture(), missing, error));
    EXPECT_EQ(error, missing + ": No such file or directory");

    std::filesystem::create_directory(folder.file("taken"));
    EXPECT_FALSE(written(patternPicture(), folder.file("taken"), error));
    EXPECT_EQ(error, folder.file("taken") + ": Is a directory");
    // Nothing half-written is left behind.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken"});
}

}  // namespace
