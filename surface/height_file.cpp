// The height file reader: a line at a time, fields split by hand, numbers through readDecimal.
#include "surface/height_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "text/decimal.h"
#include "text/quote.h"

namespace {
// Turns text into a matrix of heights: the whole stream is gathered in memory, cut into lines,
// stripped of comments and split into fields. The first line with data sets the number of columns,
// and later ones must match it. Reading stops at the first bad line, and the matrix then still
// holds the rows before it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Marks a missing height: an empty cell between commas, or a number that is not finite.
constexpr double kHole = std::numeric_limits<double>::quiet_NaN();

// Splits one line (its comment already cut off) into heights; false with the reason.
bool splitLine(std::string_view line, std::vector<double>& row, std::string& reason) {
    size_t i = 0;
    const size_t n = line.size();
    // Set while the last thing read was a comma, so that a line's end can tell "1,2,", which has a
    // third, empty cell, from "1,2", which has none.
    bool afterComma = false;
    while (true) {
        while (i < n && isBlank(line[i])) ++i;
        if (i == n) {
            if (afterComma) row.push_back(kHole);
            return true;
        }
        // A comma where a field should start means an empty cell: "1,,3" gives 1, a hole and 3.
        if (line[i] == ',') {
            row.push_back(kHole);
            ++i;
            afterComma = true;
            continue;
        }
        const size_t start = i;
        while (i < n && !isBlank(line[i]) && line[i] != ',') ++i;
        const std::string_view field = line.substr(start, i - start);
        double value = 0.0;
        switch (readDecimal(field, value)) {
            case DecimalResult::ok:
                break;
            case DecimalResult::outOfRange:
                reason = shellQuote(field) + " is out of the range of a double";
                return false;
            case DecimalResult::notANumber:
                reason = shellQuote(field) + " is not a number";
                return false;
        }
        row.push_back(std::isfinite(value) ? value : kHole);
        while (i < n && isBlank(line[i])) ++i;
        // Takes the one comma that ends this field, blanks before it allowed, so "1 , 2" is two
        // values and not three.
        afterComma = i < n && line[i] == ',';
        if (afterComma) ++i;
    }
}
}  // namespace

bool parseHeights(const std::string& text, const std::string& name, HeightMatrix& matrix,
                  std::string& error) {
    matrix.columns = 0;
    matrix.rows = 0;
    matrix.heights.clear();
    std::vector<double> row;
    long long lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Blank and comment lines count too, so the number in a message matches the line in the
        // file.
        ++lineNumber;
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        if (line.find_first_not_of(" \t\r\v\f") == std::string_view::npos) continue;

        const std::string where = name + ":" + std::to_string(lineNumber) + ": ";
        row.clear();
        std::string reason;
        if (!splitLine(line, row, reason)) {
            error = where + reason;
            return false;
        }
        if (matrix.rows == 0) {
            // Capped before the cast to int: a wider row becomes 100000001 columns and is refused
            // by the total check below.
            matrix.columns = static_cast<int>(std::min<size_t>(row.size(), kMaxHeights + 1));
        } else if (row.size() != static_cast<size_t>(matrix.columns)) {
            error = where + std::to_string(row.size()) + " values, but the rows above have " +
                    std::to_string(matrix.columns);
            return false;
        }
        // Checked before the row is appended, so the matrix never grows past the limit.
        if (static_cast<long long>(matrix.heights.size() + row.size()) > kMaxHeights) {
            error = where + "more than " + std::to_string(kMaxHeights) + " heights";
            return false;
        }
        matrix.heights.insert(matrix.heights.end(), row.begin(), row.end());
        ++matrix.rows;
    }
    if (matrix.rows == 0) {
        error = name + ": no heights (the file holds only blank lines and comments, or nothing)";
        return false;
    }
    return true;
}

bool readHeights(std::FILE* stream, const std::string& name, HeightMatrix& matrix,
                 std::string& error) {
    std::string text;
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. EIO stands in
    // when errno is 0.
    if (std::ferror(stream)) {
        error = name + ": " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return parseHeights(text, name, matrix, error);
}
