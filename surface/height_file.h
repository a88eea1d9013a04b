// Height matrices read from text: one row of the mesh per line, numbers separated by blanks or
// commas.
#pragma once

#include <cstdio>
#include <string>

#include "plot/engine.h"

// The largest number of heights a file may hold, as for a sampled grid.
constexpr long long kMaxHeights = 100000000;

// Reads every line of the text into the matrix's rows, the first line as row 0. A '#' starts a
// comment to the end of its line; lines that hold nothing else are skipped. Fields are separated
// by blanks, or by one comma with blanks around it allowed; an empty field between commas, "nan"
// and an infinity are holes. Numbers are decimal, read as the nearest double. The matrix's
// coordinates are left as they are. On a ragged row, a bad number or a text without heights,
// returns false with one line in `error` that starts with `name` and the line number.
bool parseHeights(const std::string& text, const std::string& name, HeightMatrix& matrix,
                  std::string& error);

// Reads the whole stream, then parses it; a read error names `name` and the reason.
bool readHeights(std::FILE* stream, const std::string& name, HeightMatrix& matrix,
                 std::string& error);
