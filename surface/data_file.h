// Data files of heights, in the formats people have them: a text matrix (with a header and row
// labels or not), x y z points in gnuplot's grid layout, a matrix with a row and a column of
// coordinates, and NumPy's .npy. The format is read from the content unless one is given.
#pragma once

#include <string>
#include <string_view>

#include "surface/data_grid.h"

enum class DataFormat {
    guess,             // from the content
    matrix,            // "matrix": one row of heights a line
    points,            // "xyz": x y z a line, one scan line a block
    coordinateMatrix,  // "matrix-xy": x in the first row, y in the first column
    npy,               // "npy": numpy.save
};

// The names of --format; false for any other text.
bool parseDataFormat(std::string_view text, DataFormat& format);
extern const char* const kDataFormatNames;  // "matrix, xyz, matrix-xy or npy"

// The most heights a file held as doubles may have.
constexpr long long kMaxHeights = 100000000;

struct DataReadOptions {
    DataFormat format = DataFormat::guess;
    // A large .npy file (not standard input) may be left in the file and plotted from there.
    bool allowStreaming = false;
};

// Reads the file at `path` ("-" is standard input). The guess: a .npy file by its first bytes,
// otherwise text; three columns in blocks separated by blank lines are x y z points, any other
// text a matrix. Three columns without blank lines are read as a matrix, with a note saying how
// to read them as points. On failure returns false with one line in `error` that starts with
// the file's name ("standard input" for "-"), quoted, and where it helps, the line.
bool readDataFile(const std::string& path, const DataReadOptions& options, DataGrid& grid,
                  std::string& error);

// The name of the file in messages: quoted, or "standard input".
std::string dataFileName(const std::string& path);

// When the vertices given by the file stand exactly where the matrix's evenly spaced columns and
// rows would put them, takes those (first and last) coordinates and drops the vertices' own: the
// same picture, from less memory. The grid's coordinatesGiven stays.
void useEvenCoordinates(DataGrid& grid);
