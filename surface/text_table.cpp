// The text table reader: lines from the line reader, fields from the field splitter, the first
// rows deciding whether there is a header, a column of labels or gnuplot's type column.
#include "surface/text_table.h"

#include <limits>

#include "surface/line_reader.h"
#include "surface/text_fields.h"
#include "text/quote.h"

namespace {
std::string listNames(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < 6; ++i) {
        out += (i > 0 ? ", " : "") + shellQuote(names[i]);
    }
    if (names.size() > 6) out += ", ...";
    return out;
}

bool isPointType(std::string_view field) {
    return field == "i" || field == "o" || field == "u";
}
}  // namespace

bool readTextTable(std::FILE* stream, const std::string& prefix, const std::string& name,
                   TextTable& table, std::string& error) {
    table = TextTable{};
    LineReader reader(stream, name, prefix);
    std::vector<std::string_view> fields;
    std::string scratch;
    std::string reason;
    std::string_view line;
    int blankRun = 0;
    bool decided = false;  // header, labels and types are settled by the first row
    size_t rawColumns = 0;
    while (reader.next(line)) {
        std::string_view content = line;
        if (isBlankLine(content)) {
            // A line that holds only a comment neither splits nor joins blocks.
            if (content.size() == line.size()) ++blankRun;
            continue;
        }
        if (!splitFields(content, fields, scratch, reason)) {
            error = reader.where() + reason;
            return false;
        }
        if (!decided && table.headerLine == 0) {
            // gnuplot's point type is no name.
            const size_t typed = fields.size() == 4 && isPointType(fields[3]) ? 3 : fields.size();
            bool allNumbers = true;
            for (size_t i = 0; i < typed && allNumbers; ++i) {
                allNumbers = isNumberField(fields[i]);
            }
            if (!allNumbers) {
                for (auto f : fields) table.names.emplace_back(f);
                table.headerLine = reader.lineNumber();
                continue;
            }
        }
        if (!decided) {
            decided = true;
            rawColumns = fields.size();
            table.rowLabels = fields.size() > 1 && !isNumberField(fields[0]);
            table.gnuplotTypes = fields.size() == 4 && isPointType(fields[3]) && !table.rowLabels;
            const size_t columns =
                fields.size() - (table.rowLabels ? 1 : 0) - (table.gnuplotTypes ? 1 : 0);
            table.columns = static_cast<int>(columns);
            if (table.headerLine != 0) {
                std::vector<std::string>& names = table.names;
                // A header shaped like the labelled rows below it may be one of them.
                bool labelOnly = table.rowLabels && names.size() == columns + 1;
                for (size_t i = 1; i < names.size() && labelOnly; ++i) {
                    labelOnly = isNumberField(names[i]);
                }
                if (table.rowLabels && names.size() == columns + 1) names.erase(names.begin());
                if (table.gnuplotTypes && names.size() == columns + 1) names.pop_back();
                if (labelOnly) {
                    table.note = name + ": line " + std::to_string(table.headerLine) +
                                 " is read as a header (of names " + listNames(names) +
                                 "); if it is a row of data, put a line of "
                                 "names above it";
                }
                if (names.size() != columns) {
                    error = name + ":" + std::to_string(table.headerLine) + ": a header of " +
                            std::to_string(names.size()) + " names (" + listNames(names) +
                            ") over rows of " + std::to_string(columns) + " values (line " +
                            std::to_string(reader.lineNumber()) +
                            "); give every column one name, or remove the header";
                    return false;
                }
            }
        }
        // A row of another length is refused after its numbers: a bad one says more.
        const bool ragged = fields.size() != rawColumns;
        if (table.rows > 0 && blankRun > 0) {
            if (blankRun > 1) {
                error = reader.where() +
                        "a second data set after two blank lines (as gnuplot's index "
                        "separates them); give one surface a file";
                return false;
            }
            table.blockStarts.push_back(table.rows);
        }
        blankRun = 0;
        const size_t first = table.rowLabels ? 1 : 0;
        const size_t last = ragged ? fields.size() : fields.size() - (table.gnuplotTypes ? 1 : 0);
        if (static_cast<long long>(table.values.size() + (last - first)) > kMaxTableNumbers) {
            error = reader.where() + "more than " + std::to_string(kMaxTableNumbers) + " numbers";
            return false;
        }
        for (size_t i = first; i < last; ++i) {
            double value = 0.0;
            if (!readHeight(fields[i], value, reason)) {
                error = reader.where() + reason;
                if (table.headerLine != 0 && table.rows == 0 && i == first) {
                    error += " (line " + std::to_string(table.headerLine) +
                             " was read as a header of names)";
                }
                return false;
            }
            table.values.push_back(value);
        }
        if (ragged) {
            error = reader.where() + std::to_string(fields.size()) +
                    " values, but the rows above have " + std::to_string(rawColumns);
            return false;
        }
        if (table.gnuplotTypes) {
            if (!isPointType(fields[3])) {
                error = reader.where() + shellQuote(fields[3]) +
                        " is not a point type of gnuplot's table (i, o or u)";
                return false;
            }
            if (fields[3] == "u") table.values.back() = std::numeric_limits<double>::quiet_NaN();
        }
        table.lineOfRow.push_back(reader.lineNumber());
        ++table.rows;
    }
    if (!reader.error().empty()) {
        error = reader.error();
        return false;
    }
    if (table.rows == 0 && table.headerLine != 0) {
        // A first line of words and nothing below it: say what is not a number in it.
        for (const std::string& field : table.names) {
            double ignored = 0.0;
            if (!readHeight(field, ignored, reason)) {
                error = name + ":" + std::to_string(table.headerLine) + ": " + reason +
                        " (and no rows of numbers follow)";
                return false;
            }
        }
    }
    if (table.rows == 0 || table.columns == 0) {
        error = name + ": no heights (the file holds only blank lines and comments, or nothing" +
                (table.headerLine != 0 ? ", or a header alone)" : ")");
        return false;
    }
    return true;
}
