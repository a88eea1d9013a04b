// surfaces-render --hidden and --fill as a script runs them: the same files at every thread count,
// an SVG that a real parser reads and rsvg draws as the PNG, a PDF that holds the SVG's cells and
// poppler draws as the PNG, and the options it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tests/support/file_contents.h"
#include "tests/support/on_path.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"

namespace {
struct Case {
    const char* name;
    std::vector<std::string> args;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"c hidden", {"c", "--hidden"}},
        {"a fill", {"a", "--fill", "--colors", "256"}},
        {"b fill without the mesh", {"b", "--fill", "--no-mesh", "--size", "400x300"}},
        {"a fill, zoomed", {"a", "--fill", "--zoom=2"}},
        {"formula hidden, zoomed, bare",
         {"--surface", "sin(3*sqrt(x^2+y^2))", "--x=-3,3,0.1", "--y=-3,3,0.1", "--hidden",
          "--zoom=1.6", "--no-axes", "--aspect=data"}},
        // A plot of its own keeps its frame: box, ticks, numbers and key.
        {"formula hidden, framed and zoomed",
         {"--surface", "sin(3*sqrt(x^2+y^2))", "--x=-3,3,0.1", "--y=-3,3,0.1", "--hidden",
          "--zoom=1.6"}},
        {"formula fill, framed", {"--surface", "x*exp(-x^2-y^2)", "--fill", "--colors", "256"}},
        {"data file fill, framed in 16 colours on white",
         {"--data", SURFACES_EXAMPLES "/ripple.csv", "--fill", "--colors", "16", "--background",
          "white", "--title", "peaks"}},
    };
    return all;
}
}  // namespace

TEST(RenderOpaque, TheSameFilesAtEveryThreadCount) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::string files[2][3];
        for (int k = 0; k < 2; ++k) {
            const std::string threads = k == 0 ? "1" : "8";
            for (int f = 0; f < 3; ++f) files[k][f] = folder.file(threads + std::to_string(f));
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--threads", threads, "--png", files[k][0], "--svg",
                                     files[k][1], "--lines", files[k][2]});
            const ToolRun run = runTool(args);
            ASSERT_EQ(run.status, 0) << run.err;
        }
        for (int f = 0; f < 3; ++f)
            EXPECT_TRUE(readFile(files[0][f]) == readFile(files[1][f])) << f;
        EXPECT_GT(readFile(files[0][0]).size(), 1000u);
    }
}

TEST(RenderOpaque, TheSvgIsReadByAParserAndDrawnByRsvgAsThePng) {
    if (!onPath("rsvg-convert") || !onPath("python3")) {
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or python3 is not installed";
    }
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--png", folder.file("p.png"), "--svg", folder.file("p.svg")});
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const ToolRun parsed =
            runCommandLine({"python3", "-c",
                            "import sys, xml.etree.ElementTree as E\n"
                            "root = E.parse(sys.argv[1]).getroot()\n"
                            "paths = root.iter('{http://www.w3.org/2000/svg}path')\n"
                            "print(sum(1 for p in paths if p.get('fill') not in (None, 'none')))",
                            folder.file("p.svg")});
        ASSERT_EQ(parsed.status, 0) << parsed.err;
        const bool fill = std::find(c.args.begin(), c.args.end(), "--fill") != c.args.end();
        // Filled cells are polygons; hidden lines alone have none.
        EXPECT_EQ(std::stoi(parsed.out) > 0, fill) << parsed.out;

        const ToolRun rendered =
            runCommandLine({"rsvg-convert", folder.file("p.svg"), "-o", folder.file("r.png")});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const RgbPng svg = readPngRgb(folder.file("r.png"));
        const RgbPng png = readPngRgb(folder.file("p.png"));
        ASSERT_TRUE(svg.ok && png.ok) << svg.error << png.error;
        ASSERT_EQ(svg.width, png.width);
        ASSERT_EQ(svg.height, png.height);
        const bool mesh = std::find(c.args.begin(), c.args.end(), "--no-mesh") == c.args.end();
        // Every pixel of a filled picture counts; of hidden lines (16 colours, on black), those
        // the PNG lights, as for the see-through picture.
        size_t counted = 0, same = 0, litSvg = 0;
        for (size_t i = 0; i + 2 < png.pixels.size(); i += 3) {
            const bool svgLit = svg.pixels[i] + svg.pixels[i + 1] + svg.pixels[i + 2] != 0;
            litSvg += svgLit ? 1 : 0;
            if (!fill && png.pixels[i] + png.pixels[i + 1] + png.pixels[i + 2] == 0) continue;
            ++counted;
            same += png.pixels[i] == svg.pixels[i] && png.pixels[i + 1] == svg.pixels[i + 1] &&
                            png.pixels[i + 2] == svg.pixels[i + 2]
                        ? 1
                        : 0;
        }
        EXPECT_GT(counted, 5000u);
        const double share = static_cast<double>(same) / static_cast<double>(counted);
        std::printf("%s: %zu pixels, the same colour on %.4f\n", c.name, counted, share);
        // A renderer's one-pixel strokes cover a few pixels beside the raster's line (as for the
        // see-through picture); the cells alone agree all but exactly.
        EXPECT_GE(share, fill ? (mesh ? 0.93 : 0.995) : 0.97);
        if (!fill) {
            EXPECT_LE(litSvg * 100, counted * 125);
        }
    }
}

// The share of pixels of the same colour in two pictures of one size, and of those where the
// PNG shows one colour all round (two pixels each way), within `near` of it in every channel.
struct Agreement {
    double same = 0;
    double inPatches = 0;
    size_t patches = 0;
};

Agreement agreement(const RgbPng& png, const RgbPng& drawn, int near) {
    Agreement a;
    const auto at = [&](const RgbPng& p, uint32_t x, uint32_t y) {
        return p.pixels.data() + 3 * (static_cast<size_t>(y) * p.width + x);
    };
    size_t same = 0, close = 0;
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            const unsigned char* p = at(png, x, y);
            const unsigned char* d = at(drawn, x, y);
            same += std::equal(p, p + 3, d) ? 1 : 0;
            if (x < 2 || y < 2 || x + 2 >= png.width || y + 2 >= png.height) continue;
            bool patch = true;
            for (uint32_t v = y - 2; v <= y + 2 && patch; ++v)
                for (uint32_t u = x - 2; u <= x + 2 && patch; ++u)
                    patch = std::equal(p, p + 3, at(png, u, v));
            if (!patch) continue;
            ++a.patches;
            bool within = true;
            for (int k = 0; k < 3; ++k) within = within && std::abs(p[k] - d[k]) <= near;
            close += within ? 1 : 0;
        }
    }
    a.same = static_cast<double>(same) / static_cast<double>(png.width * png.height);
    a.inPatches = static_cast<double>(close) / static_cast<double>(std::max<size_t>(1, a.patches));
    return a;
}

TEST(RenderOpaque, ThePdfHoldsTheSvgsCellsAndPopplerDrawsThemAsThePng) {
    if (!onPath("pdftoppm") || !onPath("qpdf") || !onPath("python3")) {
        GTEST_SKIP() << "pdftoppm (poppler-utils), qpdf or python3 is not installed";
    }
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--png", folder.file("p.png"), "--svg", folder.file("p.svg"),
                                 "--pdf", folder.file("p.pdf"), "--lines", folder.file("p.lines")});
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.err;

        // The page's content as qpdf reads it: the SVG's polygons, the same in number, corners,
        // colours and order, then the logged lines.
        const ToolRun readable = runCommandLine({"qpdf", "--qdf", "--object-streams=disable",
                                                 folder.file("p.pdf"), folder.file("q.pdf")});
        ASSERT_EQ(readable.status, 0) << readable.err;
        const ToolRun cells = runCommandLine({"python3", PDF_CELLS, folder.file("p.svg"),
                                              folder.file("q.pdf"), folder.file("p.lines")});
        ASSERT_EQ(cells.status, 0) << cells.out << cells.err;
        std::printf("%s: %s", c.name, cells.out.c_str());
        const bool fill = std::find(c.args.begin(), c.args.end(), "--fill") != c.args.end();
        EXPECT_EQ(cells.out.rfind("0 polygons", 0) != 0, fill) << cells.out;
        if (!fill) continue;
        // cairo leaves out what lies wholly off the page, and only a zoomed picture has such.
        const bool zoomed = std::any_of(c.args.begin(), c.args.end(), [](const std::string& a) {
            return a.rfind("--zoom", 0) == 0;
        });
        EXPECT_EQ(cells.out.find("(0 off the page)") == std::string::npos, zoomed) << cells.out;

        // Inside the PNG's patches of one colour the page shows that colour, drawn sharp or
        // smooth: the cells lie in their order, and (smooth, as a reader sees it) no hairline
        // of what lies under them shows between two. Drawn sharp, the cells cover the PNG's
        // pixels but at their edges; poppler's sharp strokes of one pixel are two wide, so a
        // dense mesh takes more.
        const bool mesh = std::find(c.args.begin(), c.args.end(), "--no-mesh") == c.args.end();
        const RgbPng png = readPngRgb(folder.file("p.png"));
        for (const bool smooth : {false, true}) {
            const std::string base = folder.file(smooth ? "smooth" : "sharp");
            std::vector<std::string> draw = {"pdftoppm", "-png", "-r", "72", "-singlefile"};
            if (!smooth) draw.insert(draw.end(), {"-aa", "no", "-aaVector", "no"});
            draw.insert(draw.end(), {folder.file("p.pdf"), base});
            const ToolRun drawn = runCommandLine(draw);
            ASSERT_EQ(drawn.status, 0) << drawn.err;
            const RgbPng pdf = readPngRgb(base + ".png");
            ASSERT_TRUE(png.ok && pdf.ok) << png.error << pdf.error;
            ASSERT_EQ(pdf.width, png.width);
            ASSERT_EQ(pdf.height, png.height);
            const Agreement a = agreement(png, pdf, 4);
            std::printf(
                "  %s: the same colour on %.4f, within 4 in one colour's patches on "
                "%.4f of %zu\n",
                smooth ? "smooth" : "sharp", a.same, a.inPatches, a.patches);
            EXPECT_GT(a.patches, 5000u);
            EXPECT_GE(a.inPatches, 0.995);
            if (!smooth) {
                EXPECT_GE(a.same, mesh ? 0.7 : 0.93);
            }
        }
    }
}

TEST(RenderOpaque, RefusesWhatItCannotDraw) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"a", "--exact", "--hidden"},
         "surfaces-render: --hidden: the menu's passes (--exact) draw the see-through mesh only\n"},
        {{"a", "--exact", "--fill"},
         "surfaces-render: --fill: the menu's passes (--exact) draw the see-through mesh only\n"},
        {{"a", "--hidden", "--hidden"}, "surfaces-render: --hidden: given twice\n"},
        {{"--surface", "x", "--x=0,1,0.0002", "--y=0,1,0.0002", "--fill"},
         "surfaces-render: --fill: at most 25000000 grid points, not 25020004\n"},
    };
    for (const auto& r : refused) {
        ScratchFolder folder;
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"--png", folder.file("p.png")});
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, r.error);
        EXPECT_NE(::access(folder.file("p.png").c_str(), F_OK), 0);
    }
}
