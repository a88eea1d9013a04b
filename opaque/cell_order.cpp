// The order of rows and columns around the eye's own row and column.
#include "opaque/cell_order.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Which of `count` intervals [a[k], b[k]] holds `eye`: its index, or -1 or count for an eye
// beyond the first or the last interval. The intervals follow one another in one direction.
long eyeInterval(const std::vector<double>& a, const std::vector<double>& b, double eye) {
    const long count = static_cast<long>(a.size());
    for (long k = 0; k < count; ++k) {
        const auto i = static_cast<size_t>(k);
        // The intervals may run upward or downward, so each is put in order before the test. An
        // eye on an edge shared by two intervals gets the lower index.
        if (std::min(a[i], b[i]) <= eye && eye <= std::max(a[i], b[i])) return k;
    }
    if (count == 0) return 0;
    const double firstMiddle = (a.front() + b.front()) / 2.0;
    const double lastMiddle = (a.back() + b.back()) / 2.0;
    // An eye outside all intervals lies past the end whose middle is nearer. With a single
    // interval both middles agree and the answer is count, on whichever side the eye is.
    return std::fabs(eye - firstMiddle) < std::fabs(eye - lastMiddle) ? -1 : count;
}

// A row without its own xs shares the mesh's columns.
double columnX(const KeptMesh& mesh, const VertexRow& row, size_t i) {
    return row.xs.empty() ? mesh.xs[i] : row.xs[i];
}
double rowY(const VertexRow& row) {
    return row.ys.empty() ? row.y : row.ys.front();
}
}  // namespace

std::vector<uint32_t> cellsBackToFront(const KeptMesh& mesh, const ScreenMesh& screen) {
    std::vector<uint32_t> order;
    if (screen.columns < 2 || mesh.drawnRows.empty()) return order;
    const size_t cellsPerRow = screen.columns - 1;
    const size_t rows = mesh.drawnRows.size();
    const VertexRow& firstRow = mesh.vertexRows[mesh.drawnRows.front().own];
    std::vector<double> left(cellsPerRow), right(cellsPerRow);
    for (size_t i = 0; i < cellsPerRow; ++i) {
        left[i] = columnX(mesh, firstRow, i);
        right[i] = columnX(mesh, firstRow, i + 1);
    }
    std::vector<double> own(rows), above(rows);
    for (size_t r = 0; r < rows; ++r) {
        const DrawnRow& row = mesh.drawnRows[r];
        own[r] = rowY(mesh.vertexRows[row.own]);
        // A row with none above it becomes an interval of no height at its own y.
        above[r] = row.above >= 0 ? rowY(mesh.vertexRows[static_cast<size_t>(row.above)]) : own[r];
    }
    const long eyeColumn = eyeInterval(left, right, screen.eyeX);
    const long eyeRow = eyeInterval(own, above, screen.eyeY);
    // The larger distance from the eye's column to either end, so that the loop below reaches
    // every cell. With four columns and the eye in column 1 the reach is 2, and the columns come
    // as 3, 0, 2, 1.
    const long columnReach = std::max(eyeColumn, static_cast<long>(cellsPerRow) - 1 - eyeColumn);
    const long rowReach = std::max(eyeRow, static_cast<long>(rows) - 1 - eyeRow);

    order.reserve(screen.cells.size());
    const auto addRow = [&](long r) {
        if (r < 0 || r >= static_cast<long>(rows)) return;
        for (long d = columnReach; d >= 0; --d) {
            for (long i : {eyeColumn - d, eyeColumn + d}) {
                if (i < 0 || i >= static_cast<long>(cellsPerRow)) continue;
                const size_t cell = static_cast<size_t>(r) * cellsPerRow + static_cast<size_t>(i);
                if (screen.cells[cell].solid) order.push_back(static_cast<uint32_t>(cell));
                // At distance 0 both candidates are the eye's own column, which must be listed
                // once.
                if (d == 0) break;
            }
        }
    };
    for (long d = rowReach; d >= 0; --d) {
        addRow(eyeRow - d);
        // The eye's own row would likewise be added twice at distance 0.
        if (d != 0) addRow(eyeRow + d);
    }
    if (screen.depthReversed) std::reverse(order.begin(), order.end());
    return order;
}
