// Opaque pictures whose answers are known without the code: a plane hides nothing, a wall hides
// the plain behind it, a bowl seen from the side shows its near half, a hole shows the far side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "opaque/depth_buffer.h"
#include "opaque/hidden_lines.h"
#include "opaque/screen_mesh.h"
#include "opaque_mesh.h"
#include "raster/line.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"

namespace {
class Plane final : public RowSurface {
public:
    void evaluateRow(const double* xs, size_t count, double y, double* heights) const override {
        for (size_t i = 0; i < count; ++i) heights[i] = 0.3 * xs[i] - 0.2 * y + 1.0;
    }
};

struct Cut {
    ScreenMesh screen;
    DepthBuffer depth;
    std::vector<VisiblePiece> pieces;
    std::vector<std::pair<uint32_t, ScreenSegment>> segments;  // numbered, those drawn
    std::vector<std::vector<bool>> seen;                       // per segment number, per pixel
};

Cut cut(const KeptMesh& mesh, const ViewTransform& view) {
    Cut c;
    EXPECT_TRUE(mapMesh(mesh, view, kLimits, PictureFrame{640, 480}, c.screen, 4));
    fillDepth(c.screen, c.depth, 4);
    findVisible(c.screen, c.depth, c.pieces, 4);
    forEachSegment(c.screen, 0, segmentCount(c.screen), [&](size_t i, const ScreenSegment& s) {
        c.segments.emplace_back(static_cast<uint32_t>(i), s);
    });
    c.seen.resize(segmentCount(c.screen));
    std::vector<LinePixel> pixels;
    for (const auto& [i, s] : c.segments) {
        linePixels(c.screen.vertices[s.from].px, c.screen.vertices[s.from].py,
                   c.screen.vertices[s.to].px, c.screen.vertices[s.to].py, pixels);
        c.seen[i].assign(pixels.size(), false);
    }
    for (const VisiblePiece& p : c.pieces) {
        for (uint32_t k = p.first; k <= p.last; ++k) c.seen[p.segment][k] = true;
        if (p.whole) c.seen[p.segment].assign(c.seen[p.segment].size(), true);
    }
    return c;
}

// The height of a mesh vertex by its number in the screen mesh.
double heightOf(const KeptMesh& mesh, uint32_t vertex) {
    const size_t columns = mesh.xs.size();
    return mesh.vertexRows[vertex / columns].heights[vertex % columns];
}
}  // namespace

TEST(OpaqueKnownAnswers, APlaneHidesNothingFromAnyView) {
    const Plane plane;
    const KeptMesh walked = keepSampled({&plane, {-3.0, 3.0, 0.1}, {-2.0, 2.0, 0.1}});
    const KeptMesh matrix =
        keepMatrix(matrixOf(30, 20, -3, 3, -2, 2, [](double x, double y) { return x - y; }));
    const double views[][4] = {{30, 200, 30, 60},
                               {60, 180, 250, 25},
                               {-40, 0, 120, 30},
                               {10, 170, 80, 200},
                               {89, 180, 0, 40}};
    for (const auto& v : views) {
        const ViewTransform view = makeView(v[0], v[1], v[2], v[3]);
        for (const KeptMesh* mesh : {&walked, &matrix}) {
            SCOPED_TRACE(v[0] + v[2]);
            EXPECT_EQ(opaque(*mesh, view, false).pixels, seeThrough(*mesh, view).pixels);
            SegmentList engine, hidden;
            plotKept(*mesh, view, kLimits, engine);
            OpaqueStyle style;
            drawOpaque(*mesh, view, kLimits, style, OpaqueTargets{nullptr, nullptr, &hidden}, 0);
            ASSERT_EQ(engine.segments.size(), hidden.segments.size());
            for (size_t i = 0; i < engine.segments.size(); ++i) {
                const Segment& a = engine.segments[i];
                const Segment& b = hidden.segments[i];
                ASSERT_TRUE(a.color == b.color && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 &&
                            a.y2 == b.y2)
                    << i;
            }
        }
    }
}

TEST(OpaqueKnownAnswers, TheNumberedSegmentsAreTheEnginesWithTheCellsTheyBound) {
    const Plane plane;
    const KeptMesh walked = keepSampled({&plane, {-3.0, 3.0, 0.1}, {-2.0, 2.0, 0.1}});
    // A matrix draws its leading column; holes leave segments out, at the edges and inside.
    const KeptMesh holed = keepMatrix(matrixOf(30, 20, -3, 3, -2, 2, [](double x, double y) {
        const bool hole = (x < -2.5 && y > 1.5) || (std::fabs(x) < 0.5 && std::fabs(y) < 0.4);
        return hole ? std::numeric_limits<double>::quiet_NaN() : x - y;
    }));
    const ViewTransform view = makeView(30, 200, 30, 60);
    for (const KeptMesh* mesh : {&walked, &holed}) {
        SegmentList engine;
        plotKept(*mesh, view, kLimits, engine);
        ScreenMesh screen;
        ASSERT_TRUE(mapMesh(*mesh, view, kLimits, PictureFrame{640, 480}, screen, 3));
        size_t k = 0, shared = 0;
        forEachSegment(screen, 0, segmentCount(screen), [&](size_t, const ScreenSegment& s) {
            ASSERT_LT(k, engine.segments.size());
            const Segment& e = engine.segments[k++];
            const ScreenVertex& a = screen.vertices[s.from];
            const ScreenVertex& b = screen.vertices[s.to];
            ASSERT_TRUE(a.px == e.x1 && a.py == e.y1 && b.px == e.x2 && b.py == e.y2) << k;
            for (int32_t cell : s.cells) {
                if (cell < 0) continue;
                const CellCorners c = cornersOf(screen, static_cast<size_t>(cell));
                const auto corner = [&](uint32_t v) {
                    return std::find(std::begin(c.corner), std::end(c.corner), v) !=
                           std::end(c.corner);
                };
                ASSERT_TRUE(corner(s.from) && corner(s.to)) << k;
            }
            shared += s.cells[0] >= 0 && s.cells[1] >= 0 ? 1 : 0;
        });
        EXPECT_EQ(k, engine.segments.size());
        // Every inner edge bounds two cells.
        EXPECT_GT(shared, engine.segments.size() / 2);
    }
}

TEST(OpaqueKnownAnswers, ATallWallHidesExactlyThePlainBehindIt) {
    // A plain at height 0 with a wall two rows thick across it, seen as the scenes are: from
    // below, the picture turned over, and from a view that is not turned over.
    const HeightMatrix matrix = matrixOf(41, 41, 0, 40, 0, 40, [](double, double y) {
        return (y == 20.0 || y == 21.0) ? 12.0 : 0.0;
    });
    const KeptMesh mesh = keepMatrix(matrix);
    // Where the picture stands higher points lower, it reads as a trench below the plain: then
    // the plain hides nothing of itself, seen from above the plain or from below.
    struct Case {
        std::array<double, 4> v;
        bool stands;
    };
    for (const Case& test : {Case{{30, 200, 30, 150}, true}, Case{{40, 190, 160, 120}, true},
                             Case{{-30, 180, 30, 150}, true}, Case{{-30, 0, 30, 150}, false},
                             Case{{30, 0, 30, 150}, false}}) {
        const auto& v = test.v;
        SCOPED_TRACE(v[0] + v[1]);
        const Cut c = cut(mesh, makeView(v[0], v[1], v[2], v[3]));
        // The wall's picture: its cells, each as its two triangles.
        std::vector<std::array<double, 6>> wall;
        for (size_t k = 0; k < c.screen.cells.size(); ++k) {
            const CellCorners cell = cornersOf(c.screen, k);
            bool high = false;
            for (uint32_t v : cell.corner) high = high || heightOf(mesh, v) > 0.0;
            if (!high || !c.screen.cells[k].solid) continue;
            for (int half = 0; half < 2; ++half) {
                std::array<double, 6> t{};
                for (int i = 0; i < 3; ++i) {
                    const ScreenVertex& p = c.screen.vertices[halfCorner(cell, half, i)];
                    t[static_cast<size_t>(2 * i)] = p.x;
                    t[static_cast<size_t>(2 * i + 1)] = p.y;
                }
                wall.push_back(t);
            }
        }
        const auto inWall = [&](double x, double y) {
            for (const auto& t : wall) {
                const auto side = [&](size_t a, size_t b) {
                    return (t[2 * b] - t[2 * a]) * (y - t[2 * a + 1]) -
                           (t[2 * b + 1] - t[2 * a + 1]) * (x - t[2 * a]);
                };
                const double s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
                if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
            }
            return false;
        };
        size_t deepInside = 0, deepOutside = 0, wrong = 0;
        std::vector<LinePixel> pixels;
        for (const auto& [i, s] : c.segments) {
            // The plain's own segments: both ends low and neither on a wall cell.
            bool plain = true;
            for (uint32_t k : {s.from, s.to}) {
                const double y = mesh.vertexRows[k / mesh.xs.size()].y;
                plain = plain && y != 19.0 && y != 20.0 && y != 21.0 && y != 22.0;
            }
            if (!plain) continue;
            const ScreenVertex& a = c.screen.vertices[s.from];
            const ScreenVertex& b = c.screen.vertices[s.to];
            linePixels(a.px, a.py, b.px, b.py, pixels);
            for (size_t k = 0; k < pixels.size(); ++k) {
                const double x = pixels[k].x + 0.5, y = pixels[k].y + 0.5;
                int inside = 0;
                for (double dx : {-2.5, 0.0, 2.5}) {
                    for (double dy : {-2.5, 0.0, 2.5}) inside += inWall(x + dx, y + dy) ? 1 : 0;
                }
                if (!test.stands) {
                    ++(inside == 9 ? deepInside : deepOutside);
                    wrong += c.seen[i][k] ? 0 : 1;
                } else if (inside == 9) {
                    ++deepInside;
                    wrong += c.seen[i][k] ? 1 : 0;
                } else if (inside == 0) {
                    ++deepOutside;
                    wrong += c.seen[i][k] ? 0 : 1;
                }
            }
        }
        EXPECT_GT(deepInside, 500u);
        EXPECT_GT(deepOutside, 5000u);
        EXPECT_EQ(wrong, 0u);
    }
}

namespace {
const ViewTransform kSide = makeView(0, 180, 0, 1000);  // level with the x-y plane, from -y

// The share of pixels in sight of the segments whose ends both satisfy `where`.
double shareSeen(const Cut& c, const KeptMesh& mesh, bool (*where)(double x, double y)) {
    size_t all = 0, seen = 0;
    for (const auto& [i, s] : c.segments) {
        bool in = true;
        for (uint32_t k : {s.from, s.to}) {
            in = in && where(mesh.xs[k % mesh.xs.size()], mesh.vertexRows[k / mesh.xs.size()].y);
        }
        if (!in) continue;
        for (bool b : c.seen[i]) {
            ++all;
            seen += b ? 1 : 0;
        }
    }
    EXPECT_GT(all, 100u);
    return static_cast<double>(seen) / static_cast<double>(all);
}

double bowl(double x, double y) {
    return x * x + y * y;
}
}  // namespace

TEST(OpaqueKnownAnswers, ABowlSeenFromTheSideShowsItsNearHalf) {
    const KeptMesh mesh = keepMatrix(matrixOf(41, 41, -1, 1, -1, 1, bowl));
    const Cut c = cut(mesh, kSide);
    EXPECT_FALSE(c.screen.depthReversed);
    EXPECT_GT(shareSeen(c, mesh, [](double, double y) { return y <= -0.1; }), 0.97);
    EXPECT_LT(shareSeen(c, mesh, [](double, double y) { return y >= 0.1; }), 0.03);
}

TEST(OpaqueKnownAnswers, AHoleLetsTheFarSideShow) {
    const auto inHole = [](double x, double y) {
        return std::fabs(x) < 0.35 && y > -0.65 && y < -0.15;
    };
    const KeptMesh mesh = keepMatrix(matrixOf(41, 41, -1, 1, -1, 1, [&](double x, double y) {
        return inHole(x, y) ? std::numeric_limits<double>::quiet_NaN() : bowl(x, y);
    }));
    const Cut c = cut(mesh, kSide);
    // The far side's mirror of the hole stands right behind it.
    const auto behindHole = [](double x, double y) {
        return std::fabs(x) < 0.2 && y > 0.3 && y < 0.5;
    };
    EXPECT_GT(shareSeen(c, mesh, behindHole), 0.95);
    EXPECT_LT(shareSeen(c, mesh, [](double x, double y) { return y >= 0.1 && std::fabs(x) > 0.5; }),
              0.03);
    // No segment reaches into the hole.
    for (const auto& [i, s] : c.segments) {
        for (uint32_t k : {s.from, s.to}) EXPECT_TRUE(std::isfinite(heightOf(mesh, k)));
    }
}

TEST(OpaqueKnownAnswers, TheSamePictureAtEveryThreadCount) {
    for (const SceneDefinition* scene : {&sineCosineScene, &mandelbrotScene}) {
        const FunctionSurface surface(scene->surface);
        const KeptMesh kept = keepSampled({&surface, scene->xRange, scene->yRange});
        const ViewTransform view =
            makeView(scene->elevation, scene->roll, scene->azimuth, scene->distance);
        for (bool fill : {false, true}) {
            const Canvas one = opaque(kept, view, fill, 1);
            EXPECT_GT(litPixels(one), 10000u);
            for (int threads : {2, 3, 8})
                EXPECT_EQ(one.pixels, opaque(kept, view, fill, threads).pixels);
            SvgPicture a(640, 480, kPalette, kPaletteSize), b(640, 480, kPalette, kPaletteSize);
            OpaqueStyle style;
            style.fill = fill;
            drawOpaque(kept, view, kLimits, style, OpaqueTargets{nullptr, &a, nullptr, &a}, 1);
            drawOpaque(kept, view, kLimits, style, OpaqueTargets{nullptr, &b, nullptr, &b}, 8);
            EXPECT_EQ(a.finish(), b.finish());
        }
    }
}

// A canvas is painted band by band as each band's depths are final, unless lines behind the
// surface go onto it first; then it is painted once the whole buffer is. Both give one picture,
// with and without the mesh's lines, at any thread count.
TEST(OpaqueKnownAnswers, TheCanvasIsTheSamePaintedWithTheDepthsOrAfterThem) {
    const FunctionSurface surface(mandelbrotScene.surface);
    const KeptMesh kept = keepSampled({&surface, mandelbrotScene.xRange, mandelbrotScene.yRange});
    const ViewTransform view = makeView(mandelbrotScene.elevation, mandelbrotScene.roll,
                                        mandelbrotScene.azimuth, mandelbrotScene.distance);
    const std::vector<Segment> nothingBehind;
    for (const auto& [fill, mesh] : {std::pair{false, true}, {true, true}, {true, false}}) {
        for (int threads : {1, 8}) {
            OpaqueStyle style;
            style.fill = fill;
            style.mesh = mesh;
            Canvas together(640, 480), after(640, 480);
            drawOpaque(kept, view, kLimits, style, OpaqueTargets{&together, nullptr, nullptr},
                       threads);
            style.behind = &nothingBehind;
            drawOpaque(kept, view, kLimits, style, OpaqueTargets{&after, nullptr, nullptr},
                       threads);
            EXPECT_GT(litPixels(together), 10000u);
            EXPECT_EQ(together.pixels, after.pixels) << fill << mesh << threads;
        }
    }
}

// The buffers of one picture are kept for the next: a picture of another size, another surface
// or filled in between leaves no trace, and two pictures drawn at once on two threads (one of
// them on buffers of its own) are the pictures drawn one after the other.
TEST(OpaqueKnownAnswers, APictureDoesNotDependOnThePicturesBeforeIt) {
    const FunctionSurface mandelbrot(mandelbrotScene.surface);
    const KeptMesh c = keepSampled({&mandelbrot, mandelbrotScene.xRange, mandelbrotScene.yRange});
    const ViewTransform cView = makeView(mandelbrotScene.elevation, mandelbrotScene.roll,
                                         mandelbrotScene.azimuth, mandelbrotScene.distance);
    const FunctionSurface sineCosine(sineCosineScene.surface);
    const KeptMesh a = keepSampled({&sineCosine, sineCosineScene.xRange, sineCosineScene.yRange});
    const ViewTransform aView = makeView(sineCosineScene.elevation, sineCosineScene.roll,
                                         sineCosineScene.azimuth, sineCosineScene.distance);
    const PlotLimits large{1279, 959, 15}, small{199, 149, 15};

    const Canvas first = opaque(c, cView, false, 4);
    const Canvas firstFilled = opaque(a, aView, true, 4, large);
    EXPECT_GT(litPixels(first), 10000u);
    opaque(a, aView, true, 4, large);
    opaque(c, cView, true, 4, small);
    EXPECT_EQ(first.pixels, opaque(c, cView, false, 4).pixels);
    opaque(c, cView, false, 4, small);
    EXPECT_EQ(firstFilled.pixels, opaque(a, aView, true, 4, large).pixels);

    Canvas left, right;
    std::thread one([&] { left = opaque(c, cView, false, 2); });
    std::thread other([&] { right = opaque(a, aView, true, 2, large); });
    one.join();
    other.join();
    EXPECT_EQ(first.pixels, left.pixels);
    EXPECT_EQ(firstFilled.pixels, right.pixels);
}
