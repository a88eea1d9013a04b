// x y z points as a grid: block boundaries from blank lines or from a changing coordinate.
#include "surface/xyz_points.h"

#include <cmath>
#include <cstring>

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
    m.heights.resize(count);
    grid.matrix.vertexX.resize(count);
    grid.matrix.vertexY.resize(count);
    const std::vector<double>& v = table.values;
    for (size_t i = 0; i < count; ++i) {
        grid.matrix.vertexX[i] = v[3 * i];
        grid.matrix.vertexY[i] = v[3 * i + 1];
        m.heights[i] = v[3 * i + 2];
    }
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(grid.matrix.vertexX[i]) || !std::isfinite(grid.matrix.vertexY[i])) {
            error = name + ":" + std::to_string(table.lineOfRow[i]) +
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
