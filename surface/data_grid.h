// What a data file gave: a matrix of heights, the coordinates of its vertices where the file
// holds them, and the names it gave its columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plot/engine.h"

class NpyFile;

struct DataGrid {
    // The heights, row by row, at the columns' and rows' numbers; or, when coordinatesGiven
    // (x y z points, a matrix with a row and a column of coordinates), each vertex at its own
    // x and y: the matrix's vertexX and vertexY, or its first and last coordinates where the
    // file's grid is evenly spaced.
    HeightMatrix matrix;
    bool coordinatesGiven = false;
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
