// CanvasSink against drawing the same segments one by one with rasterizeLine: the same picture
// at every thread count, on canvases of odd sizes, with segments far off the canvas.
#include "plot/canvas_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "raster/line.h"

namespace {
// Short segments over the canvas, long ones across it, and ends anywhere in the 16-bit range,
// in colours beyond the mask too.
std::vector<Segment> randomSegments(std::mt19937_64& random, int width, int height, size_t count) {
    std::uniform_int_distribution<int> anyEnd(-32768, 32767), color(-300, 300), kind(0, 9);
    std::uniform_int_distribution<int> nearX(-40, width + 40), nearY(-40, height + 40),
        offset(-6, 6);
    std::vector<Segment> segments;
    auto i16 = [](int v) { return static_cast<int16_t>(v); };
    for (size_t i = 0; i < count; ++i) {
        Segment s{i16(color(random)), 0, 0, 0, 0};
        const int k = kind(random);
        if (k < 6) {
            s.x1 = i16(nearX(random));
            s.y1 = i16(nearY(random));
            s.x2 = i16(s.x1 + offset(random));
            s.y2 = i16(s.y1 + offset(random));
        } else if (k < 8) {
            s.x1 = i16(nearX(random));
            s.y1 = i16(nearY(random));
            s.x2 = i16(nearX(random));
            s.y2 = i16(nearY(random));
        } else {
            s.x1 = i16(anyEnd(random));
            s.y1 = i16(anyEnd(random));
            s.x2 = i16(k == 8 ? anyEnd(random) : nearX(random));
            s.y2 = i16(k == 8 ? anyEnd(random) : nearY(random));
        }
        segments.push_back(s);
    }
    return segments;
}

TEST(CanvasSink, DrawsAsLinesOneByOne) {
    std::mt19937_64 random(2024);
    const struct {
        int width, height;
    } sizes[] = {{16, 16}, {1, 1},     {3, 200},   {200, 3},
                 {17, 31}, {640, 480}, {1001, 77}, {1920, 1080}};
    for (const auto& size : sizes) {
        const std::vector<Segment> segments = randomSegments(random, size.width, size.height, 6000);
        for (const uint8_t mask : {uint8_t{0x0F}, uint8_t{0xFF}}) {
            Canvas expected(size.width, size.height);
            for (const Segment& s : segments) {
                rasterizeLine(expected.view(), s.x1, s.y1, s.x2, s.y2,
                              static_cast<uint8_t>(s.color & mask));
            }
            for (int threads : {1, 2, 3, 7, 15}) {
                Canvas canvas(size.width, size.height);
                EngineOptions options;
                options.threads = threads;
                CanvasSink sink(canvas, mask, options);
                // One large batch, then small ones that stay on the calling thread.
                sink.draw(segments.data(), 5000);
                for (size_t i = 5000; i < segments.size(); i += 100) {
                    sink.draw(segments.data() + i, 100);
                }
                ASSERT_EQ(canvas.pixels, expected.pixels)
                    << size.width << " x " << size.height << ", " << threads << " threads";
            }
        }
    }
}
}  // namespace

// Batches large enough to be drawn in layers: spread over the canvas, crowded into a few rows,
// in a single row, and off the canvas altogether.
TEST(CanvasSink, LargeBatchesInLayersDrawAsLinesOneByOne) {
    std::mt19937_64 random(77);
    const int width = 640, height = 480;
    std::vector<Segment> spread = randomSegments(random, width, height, 70000);
    std::vector<Segment> crowded = spread;
    std::uniform_int_distribution<int> row(200, 203), column(0, width - 1), step(-1, 1);
    for (size_t i = 0; i < crowded.size(); i += 8) {
        if (i % 64 == 0) continue;  // a few of the spread ones stay among them
        for (size_t j = i; j < std::min(crowded.size(), i + 7); ++j) {
            Segment& s = crowded[j];
            s.x1 = static_cast<int16_t>(column(random));
            s.y1 = static_cast<int16_t>(row(random));
            s.x2 = static_cast<int16_t>(s.x1 + step(random));
            s.y2 = static_cast<int16_t>(s.y1 + step(random));
        }
    }
    std::vector<Segment> oneRow = spread, offCanvas = spread;
    for (Segment& s : oneRow) s.y1 = s.y2 = 479;
    for (Segment& s : offCanvas) {
        s.y1 = static_cast<int16_t>(-5 - (s.y1 & 7));
        s.y2 = static_cast<int16_t>(s.y1 - 3);
    }
    const std::vector<Segment>* cases[] = {&spread, &crowded, &oneRow, &offCanvas};
    for (size_t c = 0; c < 4; ++c) {
        const std::vector<Segment>* segments = cases[c];
        for (const uint8_t mask : {uint8_t{0x0F}, uint8_t{0xFF}}) {
            Canvas expected(width, height);
            for (const Segment& s : *segments) {
                rasterizeLine(expected.view(), s.x1, s.y1, s.x2, s.y2,
                              static_cast<uint8_t>(s.color & mask));
            }
            for (int threads : {2, 3, 7, 15}) {
                Canvas canvas(width, height);
                EngineOptions options;
                options.threads = threads;
                CanvasSink sink(canvas, mask, options);
                sink.draw(segments->data(), 40000);
                sink.draw(segments->data() + 40000, segments->size() - 40000);
                ASSERT_EQ(canvas.pixels, expected.pixels)
                    << "case " << c << ", mask " << int{mask} << ", " << threads << " threads";
            }
        }
    }
}

// More large batches than the layers' marks have values: the marks of old batches must not pass
// for new ones once they go round.
TEST(CanvasSink, ManyLargeBatchesDrawAsLinesOneByOne) {
    std::mt19937_64 random(5);
    const int width = 48, height = 40;
    const size_t batch = 16384, batches = 300;
    const std::vector<Segment> segments = randomSegments(random, width, height, batch * batches);
    for (const uint8_t mask : {uint8_t{0x0F}, uint8_t{0xFF}}) {
        Canvas expected(width, height);
        Canvas canvas(width, height);
        EngineOptions options;
        options.threads = 3;
        CanvasSink sink(canvas, mask, options);
        for (size_t b = 0; b < batches; ++b) {
            const Segment* first = segments.data() + b * batch;
            for (size_t i = 0; i < batch; ++i) {
                const Segment& s = first[i];
                rasterizeLine(expected.view(), s.x1, s.y1, s.x2, s.y2,
                              static_cast<uint8_t>(s.color & mask));
            }
            sink.draw(first, batch);
            ASSERT_EQ(canvas.pixels, expected.pixels) << "batch " << b;
        }
    }
}
