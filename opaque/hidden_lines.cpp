// Every pixel of a segment tested against the depth buffer: for the pieces, segments spread over
// the threads in runs that are put together in order afterwards; for a canvas, in bands of its
// rows, each band taking the segments that reach it.
#include "opaque/hidden_lines.h"

#include <algorithm>
#include <cmath>

#include "plot/thread_pool.h"
#include "raster/line.h"

namespace {
// Segments in a run, the unit of both work and output: 10000 segments make three runs, the last
// holding 1808.
constexpr size_t kRun = 4096;
constexpr double kPixelReach = 1.25;

// What the test of a segment's pixel needs of it, read once: the canvas's bytes may alias
// anything, so a test after a pixel is painted would read it all again.
struct SightLine {
    double ax, ay, dx, dy, length2, near, rise;
    int32_t cells[2];
};

// Keeps the nearness at the first end and its rise to the second, so that the nearness at a
// fraction t of the way is near + t * rise.
SightLine sightLine(const ScreenSegment& s, const ScreenVertex& a, const ScreenVertex& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return {a.x, a.y, dx, dy, dx * dx + dy * dy, a.near, b.near - a.near, {s.cells[0], s.cells[1]}};
}

// The buffer's arrays, read once for the same reason.
struct DepthView {
    const uint32_t* half;
    const double* near;
    const float* slope;
    int width, height;
};

// The view only borrows the arrays, so neither the mesh's slopes nor the buffer may be resized
// while it is in use.
DepthView viewOf(const ScreenMesh& mesh, const DepthBuffer& buffer) {
    return {buffer.half.data(), buffer.near.data(), mesh.slopes.data(), buffer.width,
            buffer.height};
}

// A pixel is in sight unless a half of some other cell is clearly nearer there. Pixels outside the
// buffer or covered by no half count as seen, and the segment's own two cells never hide it.
bool pixelInSight(const DepthView& buffer, const SightLine& s, const LinePixel& p) {
    if (p.x < 0 || p.y < 0 || p.x >= buffer.width || p.y >= buffer.height) return true;
    const size_t at =
        static_cast<size_t>(p.y) * static_cast<size_t>(buffer.width) + static_cast<size_t>(p.x);
    const uint32_t half = buffer.half[at];
    if (half == kNoHalf) return true;
    const auto cell = static_cast<int32_t>(half / 2);
    if (cell == s.cells[0] || cell == s.cells[1]) return true;
    // The segment's nearness where the pixel's centre falls across it.
    const double cx = p.x + 0.5, cy = p.y + 0.5;
    // The centre is projected onto the segment: from (2.5, 3.5) to (6.5, 3.5), pixel (3, 3) gives
    // 1 * 4 / 16 = 0.25. A segment of no length uses its first end, and the clamp below keeps
    // centres past an end from extrapolating the nearness.
    double t = s.length2 > 0.0 ? ((cx - s.ax) * s.dx + (cy - s.ay) * s.dy) / s.length2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double near = s.near + t * s.rise;
    const double front = buffer.near[at];
    // The segment's nearness belongs to a point beside the pixel's centre, so the surface may
    // differ by its slope over about a pixel. With front 5 and slope 0.2, a nearness down to about
    // 4.75 is still seen. The tiny relative term absorbs rounding where the slope is zero.
    const double reach =
        kPixelReach * static_cast<double>(buffer.slope[half]) + 1e-12 * std::fabs(front);
    return near >= front - reach;
}

// Appends the segment's visible pieces to out, which may already hold those of earlier segments;
// pixels is scratch space, reused between calls.
void segmentPieces(const ScreenMesh& mesh, const DepthView& buffer, uint32_t index,
                   const ScreenSegment& s, std::vector<LinePixel>& pixels,
                   std::vector<VisiblePiece>& out) {
    const ScreenVertex& a = mesh.vertices[s.from];
    const ScreenVertex& b = mesh.vertices[s.to];
    if (std::isnan(a.near) || std::isnan(b.near)) {
        // A NaN nearness cannot be compared with the buffer, so the segment is passed on whole,
        // with first and last left at 0.
        out.push_back({index, 0, 0, a.px, a.py, b.px, b.py, true});
        return;
    }
    linePixels(a.px, a.py, b.px, b.py, pixels);
    const SightLine line = sightLine(s, a, b);
    const size_t before = out.size();
    bool open = false;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const bool seen = pixelInSight(buffer, line, pixels[i]);
        const auto x = static_cast<int16_t>(pixels[i].x);
        const auto y = static_cast<int16_t>(pixels[i].y);
        // A piece opens at the first seen pixel after a hidden one, and each further seen pixel
        // moves its end. Pixels seen, seen, hidden, seen give the pieces 0 to 1 and 3 to 3.
        if (seen && !open) out.push_back({index, static_cast<uint32_t>(i), 0, x, y, x, y, false});
        if (seen) {
            VisiblePiece& piece = out.back();
            piece.last = static_cast<uint32_t>(i);
            piece.x2 = x;
            piece.y2 = y;
        }
        open = seen;
    }
    // Whole means that this call added exactly one piece and that it spans the first pixel to the
    // last. The size is compared first, so back() is never read when nothing was added.
    if (out.size() == before + 1 && out.back().first == 0 && out.back().last + 1 == pixels.size()) {
        out.back().whole = true;
    }
}

// The segment's pixels in the rows that are in sight, painted in its ink.
void paintInSight(const ScreenMesh& mesh, const DepthView& buffer, const ScreenSegment& s,
                  int rowBegin, int rowEnd, std::vector<LinePixel>& pixels, uint8_t ink,
                  uint8_t* out, int width) {
    const ScreenVertex& a = mesh.vertices[s.from];
    const ScreenVertex& b = mesh.vertices[s.to];
    // The same rule as for the pieces: a segment with a NaN end is painted without the depth test.
    const bool whole = std::isnan(a.near) || std::isnan(b.near);
    linePixelsInRows(a.px, a.py, b.px, b.py, rowBegin, rowEnd, pixels);
    const SightLine line = sightLine(s, a, b);
    for (const LinePixel& p : pixels) {
        // Only the column is checked here. The write below relies on the pixels' rows lying within
        // the band, which also keeps threads out of each other's rows.
        if (p.x < 0 || p.x >= width) continue;
        if (whole || pixelInSight(buffer, line, p)) {
            out[static_cast<size_t>(p.y) * static_cast<size_t>(width) + static_cast<size_t>(p.x)] =
                ink;
        }
    }
}

// A band holds about this many rows where the threads are few; more bands, a few for each
// thread, where they are many.
constexpr int kBandRows = 32;
}  // namespace

void findVisible(const ScreenMesh& mesh, const DepthBuffer& buffer,
                 std::vector<VisiblePiece>& pieces, int threads) {
    PieceRuns runs;
    findVisible(mesh, buffer, runs, threads);
    pieces.clear();
    // Runs are joined by their number, not by when they finished, so the pieces stay in segment
    // order.
    for (const auto& run : runs) pieces.insert(pieces.end(), run.begin(), run.end());
}

void findVisible(const ScreenMesh& mesh, const DepthBuffer& buffer, PieceRuns& runs, int threads) {
    const size_t segments = segmentCount(mesh);
    const size_t count = (segments + kRun - 1) / kRun;
    runs.resize(count);
    for (auto& run : runs) run.clear();
    // Neighbouring runs cover the same pixels, and the threads would take them side by side: so
    // the runs are taken in stripes from far apart, and each run's pieces gathered apart from the
    // others', that the threads do not keep writing the same cache lines.
    const size_t stripes = std::min<size_t>(count, 16);
    const size_t perStripe = stripes == 0 ? 0 : (count + stripes - 1) / stripes;
    parallelFor(stripes * perStripe, threads, [&](size_t task) {
        // With 40 runs there are 16 stripes of 3: tasks 0, 1, 2 take runs 0, 3, 6, and task 16
        // takes run 1. Each number comes up once; those from 40 on, left by rounding up, are
        // skipped.
        const size_t r = (task % stripes) * perStripe + task / stripes;
        if (r >= count) return;
        std::vector<LinePixel> pixels;
        std::vector<VisiblePiece> found;
        const DepthView depth = viewOf(mesh, buffer);
        // Takes over the run's cleared vector with the memory it already had; the swap after the
        // loop hands it back filled.
        found.swap(runs[r]);
        forEachSegment(mesh, r * kRun, std::min(segments, (r + 1) * kRun),
                       [&](size_t i, const ScreenSegment& s) {
                           segmentPieces(mesh, depth, static_cast<uint32_t>(i), s, pixels, found);
                       });
        found.swap(runs[r]);
    });
}

std::vector<int> equalBands(int height, int threads) {
    // A height of 1080 gives 16 rows a band on 8 threads and 32 on one. A band has at least one
    // row, so the loop below always advances.
    const int rows = std::max(1, std::min(kBandRows, height / (8 * std::max(threads, 1))));
    std::vector<int> start;
    for (int y = 0; y < height; y += rows) start.push_back(y);
    // The closing entry is the height, so band b covers start[b] up to start[b + 1]. A height of
    // zero or less leaves the single entry 0, which means no bands.
    start.push_back(std::max(height, 0));
    return start;
}

namespace {
size_t taskBegin(const SightBands& bands, size_t task) {
    // One task's end is the next one's beginning, so the segments are split without gap or
    // overlap: 10 segments in 3 tasks begin at 0, 3 and 6 and end at 10.
    return task * bands.segmentCount / bands.tasks;
}

bool bandsOf(const ScreenMesh& mesh, const SightBands& bands, const ScreenSegment& s,
             uint32_t& first, uint32_t& last) {
    const int height = bands.start.back();
    const int a = mesh.vertices[s.from].py, b = mesh.vertices[s.to].py;
    // Clips the segment's rows to the picture; one wholly above or below it reaches no band.
    // Columns play no part here.
    const int top = std::max(std::min(a, b), 0), bottom = std::min(std::max(a, b), height - 1);
    if (top > bottom) return false;
    first = bands.bandOfRow[static_cast<size_t>(top)];
    last = bands.bandOfRow[static_cast<size_t>(bottom)];
    return true;
}
}  // namespace

// First step of a counting sort of segments into bands: plan, then countSegments for every task,
// then sumSegments once, then placeSegments for every task. Each step needs the previous one
// finished. The start must end with the height, as equalBands leaves it.
size_t planSegments(const ScreenMesh& mesh, bool lines, const std::vector<int>& start,
                    SightBands& bands, int threads) {
    bands.start = start;
    const size_t bandCount = start.size() - 1;
    const int height = start.back();
    threads = std::max(threads, 1);
    bands.bandOfRow.resize(static_cast<size_t>(height));
    for (size_t b = 0; b < bandCount; ++b) {
        for (int y = start[b]; y < start[b + 1]; ++y) {
            bands.bandOfRow[static_cast<size_t>(y)] = static_cast<uint32_t>(b);
        }
    }
    // Without lines there are no segments but still one task, so the later steps run and leave
    // every band empty.
    bands.segmentCount = lines ? segmentCount(mesh) : 0;
    bands.tasks = std::max<size_t>(
        1, std::min<size_t>((bands.segmentCount + 4095) / 4096, 4 * static_cast<size_t>(threads)));
    // One row of band counters for each task, so that tasks can count at the same time without
    // sharing a counter.
    bands.at.assign(bands.tasks * bandCount, 0);
    return bands.tasks;
}

void countSegments(const ScreenMesh& mesh, SightBands& bands, size_t task) {
    const size_t bandCount = bands.start.size() - 1;
    uint32_t* const at = &bands.at[task * bandCount];
    forEachSegment(mesh, taskBegin(bands, task), taskBegin(bands, task + 1),
                   [&](size_t, const ScreenSegment& s) {
                       uint32_t first = 0, last = 0;
                       if (!bandsOf(mesh, bands, s, first, last)) return;
                       // A segment is counted in every band it crosses, so the list may be longer
                       // than the number of segments.
                       for (uint32_t b = first; b <= last; ++b) ++at[b];
                   });
}

void sumSegments(SightBands& bands) {
    const size_t bandCount = bands.start.size() - 1;
    bands.first.assign(bandCount + 1, 0);
    uint32_t total = 0;
    for (size_t b = 0; b < bandCount; ++b) {
        bands.first[b] = total;
        // Turns each count into the slot where that task starts writing in that band. If two tasks
        // count 2 and 3 in band 0 and 1 and 0 in band 1, their slots become 0 and 2, then 5 and 6,
        // and first becomes 0, 5, 6.
        for (size_t c = 0; c < bands.tasks; ++c) {
            const uint32_t n = bands.at[c * bandCount + b];
            bands.at[c * bandCount + b] = total;
            total += n;
        }
    }
    bands.first[bandCount] = total;
    bands.listed.resize(total);
}

// Must walk the same segments as countSegments did for this task, since its slots are exactly as
// many as were counted. The slots of different tasks are disjoint, so no lock is needed.
void placeSegments(const ScreenMesh& mesh, SightBands& bands, size_t task) {
    const size_t bandCount = bands.start.size() - 1;
    uint32_t* const at = &bands.at[task * bandCount];
    uint32_t* const listed = bands.listed.data();
    forEachSegment(mesh, taskBegin(bands, task), taskBegin(bands, task + 1),
                   [&](size_t i, const ScreenSegment& s) {
                       uint32_t first = 0, last = 0;
                       if (!bandsOf(mesh, bands, s, first, last)) return;
                       for (uint32_t b = first; b <= last; ++b) {
                           // Advancing the slot uses up the counters, so placing again needs a
                           // fresh plan and count. Tasks and their segments both go in increasing
                           // order, which leaves each band's list sorted.
                           listed[at[b]++] = static_cast<uint32_t>(i);
                       }
                   });
}

void listSegments(const ScreenMesh& mesh, bool lines, const std::vector<int>& start,
                  SightBands& bands, int threads) {
    const size_t tasks = planSegments(mesh, lines, start, bands, threads);
    parallelFor(tasks, threads, [&](size_t task) { countSegments(mesh, bands, task); });
    sumSegments(bands);
    parallelFor(tasks, threads, [&](size_t task) { placeSegments(mesh, bands, task); });
}

// Writes only the band's own rows, so different bands can be painted at the same time. Where
// segments cross, the one with the larger number is painted last and keeps the pixel.
void paintBand(const ScreenMesh& mesh, const DepthBuffer& buffer, const SightBands& bands,
               size_t band, const uint8_t* inks, uint8_t* pixels, int width) {
    const int rowBegin = bands.start[band];
    const int rowEnd = bands.start[band + 1];
    std::vector<LinePixel> line;
    const DepthView depth = viewOf(mesh, buffer);
    // The band's segments come in increasing numbers, so their rows are found going forward.
    size_t row = 0;
    ScreenSegment s{};
    for (uint32_t k = bands.first[band]; k < bands.first[band + 1]; ++k) {
        const uint32_t index = bands.listed[k];
        // The row is searched for once, at the band's first segment; after that it only moves
        // forward, past rows whose segments all come before this index.
        if (k == bands.first[band]) row = rowOfSegment(mesh, index);
        while (mesh.segmentRows[row + 1].first <= index) ++row;
        segmentOf(mesh, row, index, s);
        paintInSight(mesh, depth, s, rowBegin, rowEnd, line, inks[index], pixels, width);
    }
}
