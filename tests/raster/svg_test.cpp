// The SVG picture: its text, and what a real renderer (rsvg-convert) makes of it, pixel for pixel
// against the raster's own lines on a tiny canvas.
#include "raster/svg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "raster/canvas.h"
#include "raster/line.h"
#include "raster/palette.h"
#include "tests/support/on_path.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"

namespace {
struct Line {
    int color;
    int16_t x1, y1, x2, y2;
};
}  // namespace

TEST(Svg, WritesOnePathARunOfOneColourAndGoesOnFromThePen) {
    SvgPicture picture(20, 10, kPalette, kPaletteSize);
    picture.addLine(2, 1, 1, 5, 1);
    picture.addLine(2, 5, 4, 5, 1);   // ends where the pen stands: only its far end is added
    picture.addLine(2, 7, 7, -3, 8);  // elsewhere: a move
    picture.addLine(18, 0, 0, 1, 1);  // 18 is colour 2 again, in the low four bits
    picture.addLine(-1, 1, 1, 2, 2);  // -1 is colour 15
    picture.addLine(-1, 5, 5, 5, 5);  // a point: a hundredth-pixel stroke
    picture.addLine(-1, 6, 6, 7, 7);  // after a point the pen is not whole: absolute again
    const std::string svg = picture.finish();
    EXPECT_NE(svg.find("width=\"20\" height=\"10\" viewBox=\"0 0 20 10\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#000000\""), std::string::npos);
    // Absolute at the path's start, relative to the pen after it.
    EXPECT_NE(svg.find("<path stroke=\"#00aa00\" d=\"M1 1l4 0 0 3m2 3-10 1m3-8 1 1\"/>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<path stroke=\"#ffffff\" d=\"M1 1l1 1m3 3h.01M6 6l1 1\"/>"),
              std::string::npos)
        << svg;
    EXPECT_EQ(svg.substr(svg.size() - 12), "</g>\n</svg>\n");
}

// Written to a stream as it grows, the text is the same as kept whole, and little of it is held.
TEST(Svg, StreamsTheSameText) {
    auto draw = [](SvgPicture& picture) {
        for (int i = 0; i < 40000; ++i) {
            picture.addLine(i / 7, static_cast<int16_t>(i % 300), static_cast<int16_t>(i % 97),
                            static_cast<int16_t>(i % 301), static_cast<int16_t>(i % 89));
        }
    };
    SvgPicture kept(300, 100, kPalette, kPaletteSize);
    draw(kept);
    const std::string whole = kept.finish();
    ASSERT_GT(whole.size(), size_t{4} << 16);

    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    SvgPicture streamed(300, 100, kPalette, kPaletteSize, stream);
    draw(streamed);
    // Most of the text has gone out before the end.
    std::fflush(stream);
    EXPECT_GT(std::ftell(stream), static_cast<long>(whole.size() / 2));
    EXPECT_EQ(streamed.finish(), "");
    std::fflush(stream);
    std::rewind(stream);
    std::string written(whole.size() + 1, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), stream));
    std::fclose(stream);
    EXPECT_TRUE(written == whole) << written.size() << " bytes against " << whole.size();
}

TEST(Svg, RendersAsTheRasterDrawsOnATinyCanvas) {
    if (!onPath("rsvg-convert")) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    // Level and upright lines, ends off the picture, a single point, a reversed line, and later
    // lines over earlier ones: where a renderer's pixels are exactly the raster's.
    const Line lines[] = {
        {4, 1, 1, 10, 1},    {2, 3, 0, 3, 9},     {14, -5, 5, 40, 5},  {9, 12, 8, 12, 8},
        {12, 15, 10, 2, 10}, {1, 20, -3, 20, 30}, {15, 0, 11, 23, 11}, {10, 23, 0, 23, 0},
        {13, 6, 3, 6, 3},    {11, 3, 1, 3, 1},
    };
    SvgPicture picture(24, 12, kPalette, kPaletteSize);
    Canvas canvas(24, 12);
    for (const Line& l : lines) {
        picture.addLine(l.color, l.x1, l.y1, l.x2, l.y2);
        rasterizeLine(canvas.view(), l.x1, l.y1, l.x2, l.y2, static_cast<uint8_t>(l.color));
    }
    ScratchFolder folder;
    std::ofstream(folder.file("tiny.svg")) << picture.finish();
    const std::string command =
        "rsvg-convert '" + folder.file("tiny.svg") + "' -o '" + folder.file("tiny.png") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const RgbPng rendered = readPngRgb(folder.file("tiny.png"));
    ASSERT_TRUE(rendered.ok) << rendered.error;
    ASSERT_EQ(rendered.width, 24u);
    ASSERT_EQ(rendered.height, 12u);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 24; ++x) {
            const PaletteColor& want = kPalette[canvas.pixels[static_cast<size_t>(y * 24 + x)]];
            const size_t i = static_cast<size_t>(y * 24 + x) * 3;
            EXPECT_EQ(rendered.pixels[i], want.red) << x << ", " << y;
            EXPECT_EQ(rendered.pixels[i + 1], want.green) << x << ", " << y;
            EXPECT_EQ(rendered.pixels[i + 2], want.blue) << x << ", " << y;
        }
    }
}
