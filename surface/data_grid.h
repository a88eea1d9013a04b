// What a data file gave: a matrix of heights, the coordinates of its vertices where the file
// holds them, and the names it gave its columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plot/engine.h"

class NpyFile;

struct DataGrid {
    // The heights, row by row; the coordinates are the columns' and rows' numbers unless
    // coordinatesGiven.
    HeightMatrix matrix;
    // Each vertex's own x and y (row by row, as the heights), when the file gives them: x y z
    // points, or a matrix with a row and a column of coordinates.
    bool coordinatesGiven = false;
    std::vector<double> vertexX, vertexY;
    // From a header line: one name a column of the file; for x y z points, the names of the
    // three axes.
    std::vector<std::string> columnNames;
    std::string axisNames[3];
    // A note for standard error on how the file was read, or empty.
    std::string note;
    // A NumPy file too large to hold as doubles, drawn from the file itself; the matrix then
    // holds its size but no heights.
    std::shared_ptr<const NpyFile> streamed;
};
