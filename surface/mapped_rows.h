// The rest of a text table in a regular file, read where it lies: the file mapped, cut into
// pieces at line ends, and every piece's rows parsed on a thread of their own.
#pragma once

#include <cstdio>

#include "surface/line_reader.h"
#include "surface/text_fields.h"
#include "surface/text_table.h"

// Reads the rows after those that `reader` has given from the stream's file, into `table` (which
// holds them), `blankRun` blank lines after its last row. It is the line reader's answer, only
// sooner: it is given only for a table whose every row reads, in a file without a NUL byte, an
// overlong line or more lines or numbers than a table may hold. On anything else, and for a
// stream that is no regular file, returns false with `table` and `reader` as they were, so that
// reading on line by line says what is wrong where.
//
// The text is read a window at a time, `windowBytes` and the rest of its last line: a window
// refused costs no more than itself.
constexpr size_t kMappedWindowBytes = size_t{256} << 20;
bool readMappedRows(std::FILE* stream, const LineReader& reader, const RowShape& shape,
                    int blankRun, TextTable& table, size_t windowBytes = kMappedWindowBytes);
