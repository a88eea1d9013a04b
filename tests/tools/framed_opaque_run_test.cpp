// surfaces-render --hidden and --fill on a plot of its own: the frame stays, the box's far edges
// go behind the surface where it covers them, and the near edges, ticks and key are the
// see-through plot's, drawn over it; read back from the line log and with libpng.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plot/engine.h"
#include "raster/line.h"
#include "run_tool.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"

namespace {
constexpr int kForeground = 255;  // the frame's colour of a 256-colour plot

struct Drawn {
    std::vector<Segment> log;
    DecodedPng png;
};

Drawn draw(ScratchFolder& folder, std::vector<std::string> args, const std::string& name) {
    args.insert(args.end(),
                {"--png", folder.file(name + ".png"), "--lines", folder.file(name + ".lines")});
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    Drawn d;
    std::istringstream lines(readFile(folder.file(name + ".lines")));
    int c, x1, y1, x2, y2;
    while (lines >> c >> x1 >> y1 >> x2 >> y2) {
        d.log.push_back({static_cast<int16_t>(c), static_cast<int16_t>(x1),
                         static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                         static_cast<int16_t>(y2)});
    }
    d.png = decodePng(readFile(folder.file(name + ".png")));
    EXPECT_TRUE(d.png.ok) << d.png.error;
    return d;
}

// A see-through plot's log: the far edges come first, in the frame's colour, then the surface,
// then the near edges (the frame's colour again), ticks and key.
struct FrameParts {
    std::vector<Segment> far, near;
};
FrameParts frameParts(const std::vector<Segment>& log) {
    FrameParts parts;
    size_t i = 0;
    while (i < log.size() && log[i].color == kForeground) parts.far.push_back(log[i++]);
    while (i < log.size() && log[i].color != kForeground) ++i;
    parts.near.assign(log.begin() + static_cast<std::ptrdiff_t>(i), log.end());
    return parts;
}

std::vector<LinePixel> pixelsOf(const Segment& s) {
    std::vector<LinePixel> pixels;
    linePixels(s.x1, s.y1, s.x2, s.y2, pixels);
    return pixels;
}

bool same(const Segment& a, const Segment& b) {
    return a.color == b.color && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

int at(const DecodedPng& png, const LinePixel& p) {
    if (p.x < 0 || p.y < 0 || p.x >= static_cast<int>(png.width) ||
        p.y >= static_cast<int>(png.height)) {
        return -1;
    }
    return png.indices[static_cast<size_t>(p.y) * png.width + static_cast<size_t>(p.x)];
}

const std::vector<std::vector<std::string>>& plots() {
    static const std::vector<std::vector<std::string>> all = {
        {"--surface", "sin(sqrt(x^2+y^2))", "--x=-6,6,0.2", "--y=-6,6,0.2"},
        {"--surface", "exp(-(x^2+y^2))", "--x=-2,2,0.1", "--y=-2,2,0.1", "--title", "bell"},
        {"--surface", "x^2-y^2", "--x=-1,1,0.05", "--y=-1,1,0.05", "--view=25,180,120,10", "--size",
         "500x400", "--zoom=1.2"},
    };
    return all;
}
}  // namespace

// The far edges' pixels: where the filled cells (drawn without their mesh) cover one, neither
// opaque picture shows the edge; where the filled picture shows it, so does the hidden one, and
// its log opens with the edges' pieces. The
// near edges, ticks and key are the see-through plot's segments, and the pixels they cross are
// the see-through picture's, texts and all.
TEST(RenderFramedOpaque, FarEdgesGoBehindTheSurfaceAndTheNearOnesStayOverIt) {
    for (const auto& plot : plots()) {
        SCOPED_TRACE(plot[1]);
        ScratchFolder folder;
        const Drawn seeThrough = draw(folder, plot, "s");
        std::vector<std::string> hiddenArgs = plot, fillArgs = plot;
        hiddenArgs.push_back("--hidden");
        fillArgs.insert(fillArgs.end(), {"--fill", "--no-mesh"});
        const Drawn hidden = draw(folder, hiddenArgs, "h");
        const Drawn filled = draw(folder, fillArgs, "f");
        const FrameParts parts = frameParts(seeThrough.log);
        ASSERT_EQ(parts.far.size(), 3u);
        ASSERT_GT(parts.near.size(), 9u);

        for (const Drawn* opaque : {&hidden, &filled}) {
            ASSERT_GE(opaque->log.size(), parts.near.size());
            const size_t start = opaque->log.size() - parts.near.size();
            for (size_t i = 0; i < parts.near.size(); ++i) {
                EXPECT_TRUE(same(opaque->log[start + i], parts.near[i])) << i;
            }
        }
        // Every pixel that a near edge, tick or key row crosses, as in the see-through picture.
        std::set<std::pair<int, int>> nearPixels;
        for (const Segment& s : parts.near) {
            for (const LinePixel& p : pixelsOf(s)) {
                nearPixels.insert({p.x, p.y});
                if (at(seeThrough.png, p) < 0) continue;
                EXPECT_EQ(at(hidden.png, p), at(seeThrough.png, p)) << p.x << "," << p.y;
                EXPECT_EQ(at(filled.png, p), at(seeThrough.png, p)) << p.x << "," << p.y;
            }
        }

        // The hidden log opens with pieces of the far edges, each on its edge's own pixels.
        std::set<std::pair<int, int>> farPixels;
        for (const Segment& s : parts.far) {
            for (const LinePixel& p : pixelsOf(s)) farPixels.insert({p.x, p.y});
        }
        size_t pieces = 0;
        while (pieces < hidden.log.size() && hidden.log[pieces].color == kForeground) {
            const Segment& s = hidden.log[pieces++];
            EXPECT_EQ(farPixels.count({s.x1, s.y1}) + farPixels.count({s.x2, s.y2}), 2u);
        }
        EXPECT_GT(pieces, 0u);

        size_t behind = 0, shown = 0;
        for (const Segment& s : parts.far) {
            for (const LinePixel& p : pixelsOf(s)) {
                if (nearPixels.count({p.x, p.y}) != 0 || at(filled.png, p) < 0) continue;
                // The edge, a cell's colour where a cell covers it, or the background beside
                // the surface's outline.
                const int cell = at(filled.png, p);
                if (cell == kForeground) {
                    // Drawn in the hidden picture too, where a mesh line may pass over it.
                    EXPECT_NE(at(hidden.png, p), 0) << p.x << "," << p.y;
                    ++shown;
                } else if (cell != 0) {
                    EXPECT_NE(at(hidden.png, p), kForeground) << p.x << "," << p.y;
                    ++behind;
                }
            }
        }
        std::printf("%s: far edges %zu pixels behind the surface, %zu in sight\n", plot[1].c_str(),
                    behind, shown);
        EXPECT_GT(behind, 20u);
        EXPECT_GT(shown, 20u);
    }
}

// A flat surface halves the box: the upper half of the far vertical edge stands above it in
// sight, and the stretch just below the surface's far corner lies behind it.
TEST(RenderFramedOpaque, AFlatSurfaceHidesTheLowerHalfOfTheFarUpright) {
    // The filled cells' mesh lines take the frame's colour (the lightest over dark cells).
    for (const auto& mode :
         {std::vector<std::string>{"--hidden"}, std::vector<std::string>{"--fill", "--no-mesh"}}) {
        SCOPED_TRACE(mode.front());
        ScratchFolder folder;
        const std::vector<std::string> plot{"--surface", "0", "--x=-1,1,0.1", "--y=-1,1,0.1"};
        const FrameParts parts = frameParts(draw(folder, plot, "s").log);
        std::vector<std::string> args = plot;
        args.insert(args.end(), mode.begin(), mode.end());
        const Drawn opaque = draw(folder, args, "o");
        ASSERT_EQ(parts.far.size(), 3u);
        const Segment* upright = nullptr;
        for (const Segment& s : parts.far) {
            if (std::abs(s.x2 - s.x1) < std::abs(s.y2 - s.y1)) upright = &s;
        }
        ASSERT_NE(upright, nullptr);
        const int top = std::min(upright->y1, upright->y2);
        const int bottom = std::max(upright->y1, upright->y2);
        ASSERT_GT(bottom - top, 40);
        for (const LinePixel& p : pixelsOf(*upright)) {
            const double down = static_cast<double>(p.y - top) / (bottom - top);
            if (down > 0.02 && down < 0.45) {
                EXPECT_EQ(at(opaque.png, p), kForeground) << p.x << "," << p.y;
            } else if (down > 0.55 && down < 0.7) {
                EXPECT_NE(at(opaque.png, p), kForeground) << p.x << "," << p.y;
            }
        }
    }
}
