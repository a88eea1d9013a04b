// The fields of one line of a text table: numbers separated by blanks or by commas, as
// spreadsheets, numpy.savetxt and gnuplot write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Cuts a '#' comment off the line; true when nothing but blanks is left.
bool isBlankLine(std::string_view& line);

// Splits a line into fields. In a line with a comma, fields are separated by commas, blanks
// around each one dropped (an empty field, between commas or before a leading or after a
// trailing comma, is an empty view); otherwise by blanks. A field in double quotes (a CSV writer's,
// "" standing for one quote) is given without them, and may hold blanks and commas. False with the
// reason when the line mixes commas inside numbers with blanks between fields (decimal commas) or a
// quote is not closed.
bool splitFields(std::string_view line, std::vector<std::string_view>& fields, std::string& scratch,
                 std::string& reason);

// Reads one field as a height: a decimal number (the nearest double); an empty field, "nan"
// and an infinity are holes (NaN). False with the reason, the field quoted and any invisible or
// look-alike character in it named.
bool readHeight(std::string_view field, double& value, std::string& reason);

// Whether the field reads as a number or a hole, without saying why not.
bool isNumberField(std::string_view field);

// How every data row is laid out, as its first row showed.
struct RowShape {
    size_t rawColumns = 0;  // fields a line, labels and point types included
    bool rowLabels = false;
    bool gnuplotTypes = false;
};

// Whether a field is one of gnuplot's point types (i, o, u).
bool isPointType(std::string_view field);

// Reads one data line's numbers into `out` (room for the table's columns); false with the
// reason. The fields and the scratch text are the caller's, for their memory.
bool parseRow(std::string_view content, const RowShape& shape, double* out,
              std::vector<std::string_view>& fields, std::string& scratch, std::string& reason);
