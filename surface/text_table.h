// A text table of numbers read line by line: the rows, where blank lines split them into blocks,
// and the names of a header line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The most numbers a text table may hold.
constexpr long long kMaxTableNumbers = 100000000;

struct TextTable {
    int columns = 0;
    long long rows = 0;
    std::vector<double> values;  // row by row; holes are NaN
    // The rows that follow a blank line (never row 0), and the file's line of every row.
    std::vector<long long> blockStarts;
    std::vector<long long> lineOfRow;
    std::vector<std::string> names;  // from a header line, one per column, or empty
    long long headerLine = 0;        // 0 without one
    bool rowLabels = false;          // a first column of labels was skipped
    bool gnuplotTypes = false;       // gnuplot's column of point types (i, o, u) was dropped
    std::string note;                // how an unclear first line was read, or empty
};

// Reads every line of the stream as a row of numbers (see text_fields.h). The first line with
// content may be a header: when not all its fields are numbers, they are the column names. A
// first column whose first row is not a number is a column of labels, skipped in every row. A
// fourth column of gnuplot's point types is dropped ("u", undefined, makes the height a hole).
// A row that follows two or more blank lines is refused: gnuplot starts a second data set there.
// On any error returns false with one line in `error` naming the stream and the line.
// `prefix` holds the stream's first bytes, already taken from it.
bool readTextTable(std::FILE* stream, const std::string& prefix, const std::string& name,
                   TextTable& table, std::string& error);
