// A text table read as x y z points in gnuplot's grid layout: one scan line a block, the blocks
// separated by a blank line, every block with the same number of points.
#pragma once

#include <string>

#include "surface/data_grid.h"
#include "surface/text_table.h"

// Block k is the matrix's row k, its points the columns in their order, each vertex at its own
// x and y. A table without blank lines is cut into scan lines where the y (or, when the first
// two points share their x, the x) changes. Moves the table's numbers; false with one line in
// `error` when the table has not three columns or a block is longer or shorter than the first.
bool tableAsPoints(TextTable& table, const std::string& name, DataGrid& grid, std::string& error);
