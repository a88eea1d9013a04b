// A text table read as a matrix of heights: one row of the mesh a line.
#pragma once

#include <string>

#include "surface/data_grid.h"
#include "surface/text_table.h"

// The table's rows as the matrix's rows, the first line as row 0; blank lines are skipped.
// Moves the table's numbers.
void tableAsMatrix(TextTable& table, DataGrid& grid);

// The table as gnuplot's nonuniform matrix: the first row holds the columns' x (its first
// number, the count of columns, is ignored), the first column the rows' y, the rest the heights.
bool tableAsCoordinateMatrix(TextTable& table, const std::string& name, DataGrid& grid,
                             std::string& error);
