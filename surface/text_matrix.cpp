// Text tables as matrices, plain or with a row and a column of coordinates.
#include "surface/text_matrix.h"

#include <cmath>

// Turns a parsed table into the grid's matrix in one of two ways. Without coordinates the values
// move over whole and the column and row indices serve as x and y. With coordinates the first row
// and first column are peeled off, and each remaining height is copied beside its own x and y.
// Either way a successful call uses up the table's values.
void tableAsMatrix(TextTable& table, DataGrid& grid) {
    HeightMatrix& m = grid.matrix;
    m.columns = table.columns;
    m.rows = static_cast<int>(table.rows);
    m.heights = std::move(table.values);
    // Indices count from 0, so four columns run from x 0 to 3.
    m.xFirst = 0.0;
    m.xLast = m.columns - 1.0;
    m.yFirst = 0.0;
    m.yLast = m.rows - 1.0;
    grid.columnNames = std::move(table.names);
}

bool tableAsCoordinateMatrix(TextTable& table, const std::string& name, DataGrid& grid,
                             std::string& error) {
    if (table.columns < 2 || table.rows < 2) {
        error = name +
                ": a matrix with coordinates needs a row of x and a column of y around "
                "at least one height";
        return false;
    }
    const auto columns = static_cast<size_t>(table.columns - 1);
    const auto rows = static_cast<size_t>(table.rows - 1);
    // A table row is one longer than a matrix row: with 4 table columns the stride is 4, and the
    // first height is v[5].
    const size_t stride = columns + 1;
    const std::vector<double>& v = table.values;
    // Starts at v[1], so the corner v[0] may be a hole.
    for (size_t j = 0; j < columns; ++j) {
        if (!std::isfinite(v[1 + j])) {
            error = name + ":" + std::to_string(table.lineOfRow[0]) + ": the x of column " +
                    std::to_string(j + 1) + " is missing";
            return false;
        }
    }
    for (size_t k = 0; k < rows; ++k) {
        if (!std::isfinite(v[(k + 1) * stride])) {
            // Row k of heights is table row k + 1, and lineOfRow gives its line in the file, which
            // skipped lines push further down.
            error =
                name + ":" + std::to_string(table.lineOfRow[k + 1]) + ": the row's y is missing";
            return false;
        }
    }
    // The grid is first written here, after both checks, so a refused table leaves it unchanged.
    HeightMatrix& m = grid.matrix;
    m.columns = static_cast<int>(columns);
    m.rows = static_cast<int>(rows);
    m.heights.resize(columns * rows);
    grid.matrix.vertexX.resize(columns * rows);
    grid.matrix.vertexY.resize(columns * rows);
    for (size_t k = 0; k < rows; ++k) {
        for (size_t j = 0; j < columns; ++j) {
            // Heights are not checked: a NaN passes through as a hole.
            m.heights[k * columns + j] = v[(k + 1) * stride + 1 + j];
            grid.matrix.vertexX[k * columns + j] = v[1 + j];
            grid.matrix.vertexY[k * columns + j] = v[(k + 1) * stride];
        }
    }
    grid.coordinatesGiven = true;
    // v refers to these values, so they are emptied only after the copying.
    table.values = {};
    return true;
}
