// The render tool's pictures: any size, 16 or 256 colours, and the SVG drawing checked by a real
// XML parser and a real SVG renderer against the PNG of the same run.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "raster/colormap.h"
#include "raster/palette.h"
#include "run_tool.h"
#include "tests/support/file_contents.h"
#include "tests/support/on_path.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"
#include "tool_checks.h"

TEST(RenderOutputs, FitsThePlotToAnySize) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{16, 16}, Case{100, 50}, Case{33, 700}, Case{2000, 1500}}) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        ScratchFolder folder;
        // A matrix's every vertex is measured, so its extremes land on the limits exactly.
        std::ofstream(folder.file("m.txt")) << "0 1 2 0\n1 3 1 0\n0 1 0 -1\n";
        const ToolRun run = runTool({"--data", folder.file("m.txt"), "--size", size, "--png",
                                     folder.file("b.png"), "--lines", folder.file("b.lines"),
                                     "--no-axes", "--aspect=data", "--colors=16"});
        ASSERT_EQ(run.status, 0) << run.err;
        const DecodedPng png = decodePng(readFile(folder.file("b.png")));
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.width, static_cast<uint32_t>(c.width));
        EXPECT_EQ(png.height, static_cast<uint32_t>(c.height));
        EXPECT_EQ(png.bitDepth, 4);
        // The limits handed to the fit are the largest column and row: the extremes land there.
        int minX = 1 << 20, maxX = -minX, minY = minX, maxY = -minX;
        for (const auto& s : parseLog(readFile(folder.file("b.lines")))) {
            minX = std::min({minX, s[1], s[3]});
            maxX = std::max({maxX, s[1], s[3]});
            minY = std::min({minY, s[2], s[4]});
            maxY = std::max({maxY, s[2], s[4]});
        }
        EXPECT_EQ(minX, 0);
        EXPECT_EQ(maxX, c.width - 1);
        EXPECT_EQ(minY, 0);
        EXPECT_EQ(maxY, c.height - 1);
    }
}

// --zoom enlarges the fitted picture about its centre: the picture is exactly the middle of the
// plot fitted to limits that many times as large (zoom 2 at 640 x 480: limits 1278 x 958, shifted
// back by 319 and 239 pixels), and zoom 1 is no zoom at all.
TEST(RenderOutputs, ZoomIsTheMiddleOfALargerFit) {
    const std::string plain = runTool({"c"}).out;
    EXPECT_EQ(runTool({"c", "--zoom=1"}).out, plain);
    const ToolRun zoomed = runTool({"c", "--zoom=2"});
    ASSERT_EQ(zoomed.status, 0) << zoomed.err;
    const ToolRun large = runTool({"c", "--size", "1279x959"});
    ASSERT_EQ(large.status, 0) << large.err;
    auto expected = parseLog(large.out);
    for (auto& s : expected) {
        s[1] -= 319;
        s[3] -= 319;
        s[2] -= 239;
        s[4] -= 239;
    }
    EXPECT_TRUE(parseLog(zoomed.out) == expected);
    EXPECT_NE(zoomed.out, plain);

    // Zoomed out, the whole plot sits in the middle: zoom 0.5 at 640 x 480 fits it to 320 x 240
    // (limits 320 and 240) and moves it by 160 and 120 pixels.
    const ToolRun small = runTool({"c", "--zoom=0.5"});
    ASSERT_EQ(small.status, 0) << small.err;
    int minX = 1 << 20, maxX = -minX, minY = minX, maxY = -minX;
    for (const auto& s : parseLog(small.out)) {
        minX = std::min({minX, s[1], s[3]});
        maxX = std::max({maxX, s[1], s[3]});
        minY = std::min({minY, s[2], s[4]});
        maxY = std::max({maxY, s[2], s[4]});
    }
    EXPECT_EQ(minX, 160);
    EXPECT_EQ(maxX, 480);
    EXPECT_EQ(minY, 120);
    EXPECT_EQ(maxY, 360);
}

TEST(RenderOutputs, DrawsIn256ColoursOfTheColourMap) {
    ScratchFolder folder;
    const ToolRun run = runTool(
        {"c", "--colors", "256", "--png", folder.file("c.png"), "--lines", folder.file("c.lines")});
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedPng png = decodePng(readFile(folder.file("c.png")));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.bitDepth, 8);
    ASSERT_EQ(png.palette.size(), 256u);
    EXPECT_EQ(png.palette, paletteRgb(kInferno, kInfernoSize));
    // Scene c's heights run from 0 to 16, so colours run from 0 to 255, the top one included.
    std::set<int> colours;
    for (const auto& s : parseLog(readFile(folder.file("c.lines")))) colours.insert(s[0]);
    EXPECT_EQ(*colours.begin(), 0);
    EXPECT_EQ(*colours.rbegin(), 255);
    const std::set<uint8_t> shown(png.indices.begin(), png.indices.end());
    EXPECT_GT(shown.size(), 16u);
    for (uint8_t index : shown) EXPECT_TRUE(index == 0 || colours.count(index) == 1) << +index;

    // The default stays the 16 screen colours: the same picture as the menu's screen.
    const ToolRun sixteen = runTool({"c", "--colors", "16", "--png", folder.file("c16.png")});
    ASSERT_EQ(sixteen.status, 0) << sixteen.err;
    runTool({"c", "--png", folder.file("c-default.png")});
    EXPECT_EQ(readFile(folder.file("c16.png")), readFile(folder.file("c-default.png")));
}

namespace {
// What a real renderer makes of the SVG, against the PNG of the same segments: nearly every lit
// pixel of the PNG is lit in the rendering, in the same colour, no colour is blended, and not
// much more is lit. Where lines cross, the renderer's pixels of a later line differ a little
// from the raster's, so a few pixels take the other line's colour.
void expectSvgShowsThePng(const std::string& svgPath, const std::string& pngPath,
                          const std::string& renderedPath, const PaletteColor* colors, int count) {
    const ToolRun parsed = runCommandLine(
        {"python3", "-c", "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])", svgPath});
    EXPECT_EQ(parsed.status, 0) << parsed.err;

    const ToolRun rendered = runCommandLine({"rsvg-convert", svgPath, "-o", renderedPath});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const RgbPng svg = readPngRgb(renderedPath);
    const RgbPng png = readPngRgb(pngPath);
    ASSERT_TRUE(svg.ok) << svg.error;
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(svg.width, png.width);
    ASSERT_EQ(svg.height, png.height);

    std::set<uint32_t> palette;
    for (int i = 0; i < count; ++i) palette.insert(rgbOf(colors[i]));
    const uint32_t background = *palette.find(rgbOf(colors[0]));
    size_t litPng = 0, litBoth = 0, sameColour = 0, litSvg = 0, blended = 0;
    for (size_t i = 0; i + 2 < png.pixels.size(); i += 3) {
        const auto rgb = [&](const std::vector<unsigned char>& p) {
            return static_cast<uint32_t>(p[i] << 16 | p[i + 1] << 8 | p[i + 2]);
        };
        const uint32_t a = rgb(png.pixels), b = rgb(svg.pixels);
        if (palette.count(b) == 0) ++blended;
        if (b != background) ++litSvg;
        if (a == background) continue;
        ++litPng;
        if (b != background) ++litBoth;
        if (a == b) ++sameColour;
    }
    EXPECT_GT(litPng, 1000u);
    EXPECT_GE(litBoth * 100, litPng * 99);
    EXPECT_GE(sameColour * 100, litPng * 97);
    EXPECT_EQ(blended, 0u);
    EXPECT_LE(litSvg * 100, litPng * 125);
}
}  // namespace

TEST(RenderOutputs, SvgShowsTheSameSegmentsAsThePng) {
    if (!onPath("rsvg-convert") || !onPath("python3")) {
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or python3 is not installed";
    }
    struct Case {
        std::vector<std::string> args;
        const PaletteColor* colors;
        int count;
    };
    const Case cases[] = {
        {{"a"}, kPalette, kPaletteSize},
        {{"b", "--size", "300x200"}, kPalette, kPaletteSize},
        {{"--surface", "sin(x*y)", "--colors", "256", "--x=-3,3,0.1", "--y=-3,3,0.1", "--no-axes",
          "--aspect=data"},
         kInferno,
         kInfernoSize},
        // Zoomed in, segments reach beyond the picture on every side.
        {{"c", "--zoom", "3"}, kPalette, kPaletteSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ScratchFolder folder;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--svg", folder.file("p.svg"), "--png", folder.file("p.png"),
                                 "--lines", folder.file("p.lines")});
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        expectSvgShowsThePng(folder.file("p.svg"), folder.file("p.png"),
                             folder.file("rendered.png"), c.colors, c.count);

        // One path a run of one colour, in drawing order.
        const std::string svg = readFile(folder.file("p.svg"));
        size_t runs = 0;
        int previous = -1;
        const int mask = c.count - 1;
        for (const auto& s : parseLog(readFile(folder.file("p.lines")))) {
            if ((s[0] & mask) != previous) ++runs;
            previous = s[0] & mask;
        }
        size_t paths = 0;
        for (size_t at = svg.find("<path"); at != std::string::npos;
             at = svg.find("<path", at + 1)) {
            ++paths;
        }
        EXPECT_EQ(paths, runs);
    }
}

TEST(RenderOutputs, SvgOfNothingDrawnIsAnEmptyPicture) {
    ScratchFolder folder;
    const ToolRun run =
        runTool({"a", "--x=0,0.01,0.05", "--y=0,0.01,0.05", "--svg", folder.file("flat.svg")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = readFile(folder.file("flat.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_EQ(svg.find("<path"), std::string::npos);
    // The picture is checked above either way; only the real renderer's reading of it is skipped.
    if (!onPath("rsvg-convert")) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    EXPECT_EQ(runCommandLine({"rsvg-convert", folder.file("flat.svg"), "-o", folder.file("f.png")})
                  .status,
              0);
}
