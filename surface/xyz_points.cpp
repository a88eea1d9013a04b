// x y z points as a grid: block boundaries from blank lines or from a changing coordinate.
#include "surface/xyz_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plot/thread_pool.h"
#include "surface/prefault.h"

namespace {
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The rows where a scan line starts when no blank lines say so: where the coordinate that
// stays put along the first scan line changes.
std::vector<long long> runStarts(const TextTable& table) {
    std::vector<long long> starts;
    if (table.rows < 2) return starts;
    const std::vector<double>& v = table.values;
    // y held along a scan line (gnuplot's own order), unless the first two points share x.
    const size_t held = sameBits(v[0], v[3]) && !sameBits(v[1], v[4]) ? 0 : 1;
    for (long long r = 1; r < table.rows; ++r) {
        if (!sameBits(v[static_cast<size_t>(r) * 3 + held],
                      v[static_cast<size_t>(r - 1) * 3 + held])) {
            starts.push_back(r);
        }
    }
    return starts;
}
}  // namespace

bool tableAsPoints(TextTable& table, const std::string& name, DataGrid& grid, std::string& error) {
    if (table.columns != 3) {
        error = name + ": x y z points need three columns, the file has " +
                std::to_string(table.columns);
        return false;
    }
    const std::vector<long long> starts =
        table.blockStarts.empty() ? runStarts(table) : table.blockStarts;
    const long long length = starts.empty() ? table.rows : starts.front();
    for (size_t b = 0; b <= starts.size(); ++b) {
        const long long begin = b == 0 ? 0 : starts[b - 1];
        const long long end = b < starts.size() ? starts[b] : table.rows;
        if (end - begin != length) {
            error = name + ":" + std::to_string(table.lineOfRow[static_cast<size_t>(begin)]) +
                    ": a scan line of " + std::to_string(end - begin) +
                    " points, but the first has " + std::to_string(length) +
                    " (every block between blank lines is one row of the grid)";
            return false;
        }
    }
    HeightMatrix& m = grid.matrix;
    m.columns = static_cast<int>(length);
    m.rows = static_cast<int>(starts.size() + 1);
    const auto count = static_cast<size_t>(table.rows);
    // The columns are spread on every thread, their fresh pages mapped first.
    const int threads = threadCount(0);
    for (std::vector<double>* column : {&m.heights, &m.vertexX, &m.vertexY}) column->reserve(count);
    prefaultRooms({Room(m.heights), Room(m.vertexX), Room(m.vertexY)}, threads);
    for (std::vector<double>* column : {&m.heights, &m.vertexX, &m.vertexY}) column->resize(count);
    constexpr size_t kBlock = size_t{1} << 16;
    const size_t blocks = (count + kBlock - 1) / kBlock;
    std::vector<size_t> firstBad(blocks, count);
    const std::vector<double>& v = table.values;
    parallelFor(blocks, threads, [&](size_t b) {
        const size_t end = std::min(count, (b + 1) * kBlock);
        for (size_t i = b * kBlock; i < end; ++i) {
            m.vertexX[i] = v[3 * i];
            m.vertexY[i] = v[3 * i + 1];
            m.heights[i] = v[3 * i + 2];
            if (firstBad[b] == count &&
                (!std::isfinite(v[3 * i]) || !std::isfinite(v[3 * i + 1]))) {
                firstBad[b] = i;
            }
        }
    });
    for (size_t bad : firstBad) {
        if (bad < count) {
            error = name + ":" + std::to_string(table.lineOfRow[bad]) +
                    ": a point without its x or y (only z may be a hole)";
            return false;
        }
    }
    grid.coordinatesGiven = true;
    if (table.names.size() == 3) {
        for (int a = 0; a < 3; ++a) grid.axisNames[a] = table.names[static_cast<size_t>(a)];
    }
    grid.columnNames = std::move(table.names);
    table.values = {};
    return true;
}
