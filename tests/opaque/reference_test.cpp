// A second renderer, written apart from the opaque step: at three times the resolution, each
// sub-pixel's ray from the transform's eye is cut with the plane of every cell half it crosses,
// and points along every mesh edge are kept where no surface stands nearer as the picture reads.
// Its lit pixels and the opaque picture's agree nearly everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "opaque/depth_buffer.h"
#include "opaque/hidden_lines.h"
#include "opaque/screen_mesh.h"
#include "opaque_mesh.h"
#include "raster/line.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"

namespace {
constexpr int kScale = 3;
// A point is tested against the sub-pixels within one of its own.
constexpr int kReach = 1;

struct World {
    double x, y, z;
};

World sub(const World& a, const World& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
World cross(const World& a, const World& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const World& a, const World& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Reference {
    int width, height;
    std::vector<uint8_t> lit;  // at the picture's own resolution
};

// The reference picture of lit pixels, from the mesh's own vertices and the view alone.
Reference referenceOf(const KeptMesh& mesh, const ViewTransform& view, bool reversed) {
    BoundingBox box;
    EXPECT_TRUE(fitKept(mesh, view, kLimits, box));
    const size_t columns = mesh.xs.size();
    std::vector<World> world(mesh.vertexRows.size() * columns);
    std::vector<std::array<double, 2>> screen(world.size());
    std::vector<bool> hole(world.size());
    for (size_t r = 0; r < mesh.vertexRows.size(); ++r) {
        for (size_t i = 0; i < columns; ++i) {
            const size_t v = r * columns + i;
            world[v] = {mesh.xs[i], mesh.vertexRows[r].y, mesh.vertexRows[r].heights[i]};
            hole[v] = !std::isfinite(world[v].z);
            const Point3 p = projectPoint(view, Point3{world[v].x, world[v].y, world[v].z});
            screen[v] = {kScale * box.screenMaxX * (p.x - box.xMin) / box.xExtent,
                         kScale * box.screenMaxY * (p.y - box.yMin) / box.yExtent};
        }
    }
    const World eye{-view.eyeOffset.x, -view.eyeOffset.y, -view.eyeOffset.z};
    const World sight{view.matrix[3], view.matrix[4], view.matrix[5]};
    // The ray's direction through a point of the picture: the inverse of the projection.
    const double* m = view.matrix;
    const auto ray = [&](double sx, double sy) {
        const double a = (sx / kScale / box.screenMaxX * box.xExtent + box.xMin) / view.distance;
        const double c = (sy / kScale / box.screenMaxY * box.yExtent + box.yMin) / view.distance;
        return World{a * m[0] + m[3] + c * m[6], a * m[1] + m[4] + c * m[7],
                     a * m[2] + m[5] + c * m[8]};
    };
    const int W = kScale * (kLimits.maxX + 1), H = kScale * (kLimits.maxY + 1);
    // Depth along the line of sight of the surface that the reader sees first at each sub-pixel.
    std::vector<double> front(static_cast<size_t>(W) * H, std::numeric_limits<double>::quiet_NaN());
    const auto nearer = [&](double depth, double than) {
        return std::isnan(than) || (reversed ? depth > than : depth < than);
    };
    for (const DrawnRow& row : mesh.drawnRows) {
        if (row.above < 0) continue;
        for (size_t i = 0; i + 1 < columns; ++i) {
            const size_t p0 = row.own * columns + i, p1 = p0 + 1;
            const size_t p3 = static_cast<size_t>(row.above) * columns + i, p2 = p3 + 1;
            if (hole[p0] || hole[p1] || hole[p2] || hole[p3]) continue;
            for (const auto& t :
                 {std::array<size_t, 3>{p0, p1, p2}, std::array<size_t, 3>{p0, p2, p3}}) {
                double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
                for (size_t k : t) {
                    x0 = std::min(x0, screen[k][0]);
                    x1 = std::max(x1, screen[k][0]);
                    y0 = std::min(y0, screen[k][1]);
                    y1 = std::max(y1, screen[k][1]);
                }
                const World n = cross(sub(world[t[1]], world[t[0]]), sub(world[t[2]], world[t[0]]));
                for (int py = std::max(0, static_cast<int>(std::floor(y0)));
                     py <= std::min(H - 1, static_cast<int>(y1)); ++py) {
                    for (int px = std::max(0, static_cast<int>(std::floor(x0)));
                         px <= std::min(W - 1, static_cast<int>(x1)); ++px) {
                        const World d = ray(px + 0.5, py + 0.5);
                        const double along = dot(n, d);
                        if (along == 0.0) continue;
                        const double s = dot(n, sub(world[t[0]], eye)) / along;
                        const World hit{eye.x + s * d.x, eye.y + s * d.y, eye.z + s * d.z};
                        // Inside the triangle when the hit lies on the inner side of each edge.
                        bool inside = true;
                        for (int e = 0; e < 3 && inside; ++e) {
                            const World& a = world[t[static_cast<size_t>(e)]];
                            const World& b = world[t[static_cast<size_t>((e + 1) % 3)]];
                            inside = dot(cross(sub(b, a), sub(hit, a)), n) >= -1e-12 * dot(n, n);
                        }
                        if (!inside || s <= 0) continue;
                        const double depth = dot(sub(hit, eye), sight);
                        double& f = front[static_cast<size_t>(py * W + px)];
                        if (nearer(depth, f)) f = depth;
                    }
                }
            }
        }
    }
    Reference out{kLimits.maxX + 1, kLimits.maxY + 1, {}};
    out.lit.assign(static_cast<size_t>(out.width * out.height), 0);
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (double f : front) {
        if (std::isnan(f)) continue;
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    const double tolerance = 1e-3 * (highest - lowest);
    std::vector<std::array<int16_t, 2>> pixel(world.size());  // as the engine maps them
    for (size_t v = 0; v < world.size(); ++v) {
        int16_t color = 0;
        if (!hole[v]) {
            toScreen(box, projectPoint(view, Point3{world[v].x, world[v].y, world[v].z}),
                     pixel[v][0], pixel[v][1], color);
        }
    }
    // Each pixel of the drawn line (the raster's own pixels between the ends' whole pixels) is
    // tested at the point in space at the same share of the way along the line's picture.
    std::vector<LinePixel> drawn;
    const auto edge = [&](size_t a, size_t b) {
        if (hole[a] || hole[b]) return;
        linePixels(pixel[a][0], pixel[a][1], pixel[b][0], pixel[b][1], drawn);
        const double ix = pixel[b][0] - pixel[a][0], iy = pixel[b][1] - pixel[a][1];
        const double length2 = ix * ix + iy * iy;
        const double depthA = dot(sub(world[a], eye), sight);
        const double depthB = dot(sub(world[b], eye), sight);
        for (const LinePixel& d : drawn) {
            if (d.x < 0 || d.y < 0 || d.x >= out.width || d.y >= out.height) continue;
            const double t =
                length2 > 0 ? ((d.x - pixel[a][0]) * ix + (d.y - pixel[a][1]) * iy) / length2 : 0.0;
            // The share of the way in space whose picture lies at share t (perspective).
            const double w = t * depthA / ((1 - t) * depthB + t * depthA);
            const World p{world[a].x + w * (world[b].x - world[a].x),
                          world[a].y + w * (world[b].y - world[a].y),
                          world[a].z + w * (world[b].z - world[a].z)};
            const Point3 q = projectPoint(view, Point3{p.x, p.y, p.z});
            const double sx = kScale * box.screenMaxX * (q.x - box.xMin) / box.xExtent;
            const double sy = kScale * box.screenMaxY * (q.y - box.yMin) / box.yExtent;
            const int px = static_cast<int>(std::floor(sx)), py = static_cast<int>(std::floor(sy));
            const double depth = dot(sub(p, eye), sight);
            // In sight when some sub-pixel next to it is covered no nearer than the point.
            bool seen = false;
            for (int oy = -kReach; oy <= kReach && !seen; ++oy) {
                for (int ox = -kReach; ox <= kReach && !seen; ++ox) {
                    const int u2 = px + ox, v2 = py + oy;
                    if (u2 < 0 || v2 < 0 || u2 >= W || v2 >= H) {
                        seen = true;
                        continue;
                    }
                    const double f = front[static_cast<size_t>(v2 * W + u2)];
                    seen = std::isnan(f) ||
                           (reversed ? depth >= f - tolerance : depth <= f + tolerance);
                }
            }
            if (seen) out.lit[static_cast<size_t>(d.y * out.width + d.x)] = 1;
        }
    };
    for (const DrawnRow& row : mesh.drawnRows) {
        for (size_t i = 0; i + 1 < columns; ++i) {
            edge(row.own * columns + i, row.own * columns + i + 1);
            if (row.above >= 0)
                edge(static_cast<size_t>(row.above) * columns + i + 1, row.own * columns + i + 1);
        }
    }
    return out;
}

// The pixels of the visible pieces, or of every segment, as 1.
Canvas piecePixels(const KeptMesh& mesh, const ViewTransform& view, bool hidden) {
    ScreenMesh screen;
    EXPECT_TRUE(mapMesh(mesh, view, kLimits, PictureFrame{640, 480}, screen, 0));
    DepthBuffer depth;
    fillDepth(screen, depth, 0);
    std::vector<VisiblePiece> pieces;
    findVisible(screen, depth, pieces, 0);
    Canvas c(kLimits.maxX + 1, kLimits.maxY + 1);
    std::vector<LinePixel> pixels;
    const auto paint = [&](uint32_t segment, size_t first, size_t last) {
        ScreenSegment s{};
        ASSERT_TRUE(segmentOf(screen, rowOfSegment(screen, segment), segment, s));
        linePixels(screen.vertices[s.from].px, screen.vertices[s.from].py, screen.vertices[s.to].px,
                   screen.vertices[s.to].py, pixels);
        for (size_t k = first; k <= std::min(last, pixels.size() - 1); ++k) {
            const LinePixel& p = pixels[k];
            if (p.x >= 0 && p.y >= 0 && p.x < c.width && p.y < c.height) {
                c.pixels[static_cast<size_t>(p.y) * static_cast<size_t>(c.width) +
                         static_cast<size_t>(p.x)] = 1;
            }
        }
    };
    if (hidden) {
        for (const VisiblePiece& p : pieces) paint(p.segment, p.first, p.whole ? SIZE_MAX : p.last);
    } else {
        forEachSegment(screen, 0, segmentCount(screen), [&](size_t i, const ScreenSegment&) {
            paint(static_cast<uint32_t>(i), 0, SIZE_MAX);
        });
    }
    return c;
}
}  // namespace

TEST(OpaqueReference, ARayRendererAgreesOnNearlyEveryLitPixel) {
    const auto ripple = [](double x, double y) { return std::sin(3 * std::hypot(x, y)); };
    const auto peak = [](double x, double y) { return 2.5 * std::exp(-(x * x + y * y)); };
    const KeptMesh rippleMesh = keepMatrix(matrixOf(61, 61, -3, 3, -3, 3, ripple));
    const KeptMesh peakMesh = keepMatrix(matrixOf(41, 41, -2.5, 2.5, -2.5, 2.5, peak));
    struct Case {
        const char* name;
        const SceneDefinition* scene;
        const KeptMesh* mesh;
        double view[4];
        double least;  // the share of the same pixels at least
    };
    for (const Case& c :
         {Case{"a", &sineCosineScene, nullptr, {}, 0.99},
          Case{"b", &normalProductScene, nullptr, {}, 0.99},
          Case{"c", &mandelbrotScene, nullptr, {}, 0.99},
          Case{"ripple", nullptr, &rippleMesh, {30, 200, 30, 150}, 0.99},
          Case{"ripple, not turned over", nullptr, &rippleMesh, {-25, 0, 60, 40}, 0.99},
          Case{"peak from the side", nullptr, &peakMesh, {8, 185, 20, 60}, 0.99}}) {
        SCOPED_TRACE(c.name);
        KeptMesh mesh;
        ViewTransform view{};
        if (c.scene != nullptr) {
            const SceneDefinition& s = *c.scene;
            const FunctionSurface surface(s.surface);
            mesh = keepSampled({&surface, s.xRange, s.yRange});
            view = makeView(s.elevation, s.roll, s.azimuth, s.distance);
        } else {
            mesh = *c.mesh;
            view = makeView(c.view[0], c.view[1], c.view[2], c.view[3]);
        }
        // Every pixel a line passes, whatever its colour (colour 0 does not show in a picture).
        const Canvas canvas = piecePixels(mesh, view, true);
        const Canvas through = piecePixels(mesh, view, false);
        std::vector<uint8_t> ours(canvas.pixels.size());
        const Reference ref = referenceOf(mesh, view, readsReversed(view));
        for (size_t i = 0; i < ours.size(); ++i) ours[i] = canvas.pixels[i] != 0;
        // Compared where the see-through picture has a line.
        std::vector<uint8_t> refLit(ref.lit.size());
        for (size_t i = 0; i < refLit.size(); ++i) refLit[i] = ref.lit[i] && through.pixels[i] != 0;
        size_t candidates = 0, same = 0, refCount = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (through.pixels[i] == 0) continue;
            ++candidates;
            refCount += refLit[i];
            same += ours[i] == refLit[i] ? 1 : 0;
        }

        const auto share = [&](size_t n) {
            return static_cast<double>(n) / static_cast<double>(candidates);
        };
        std::printf(
            "scene %s: %zu lit see-through; kept %.4f, by the reference %.4f; the same "
            "on %.4f of them\n",
            c.name, candidates, share(litPixels(canvas)), share(refCount), share(same));
        EXPECT_GE(share(same), c.least);
    }
}
