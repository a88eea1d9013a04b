// Fields of a text table: split by hand, numbers through readDecimal.
#include "surface/text_fields.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "text/decimal.h"
#include "text/float_text.h"
#include "text/quote.h"

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first character beyond ASCII in the text, named when it is one that looks like a blank,
// a sign or nothing at all, so that a message can say what the quotes do not show.
std::string describeStranger(std::string_view text) {
    struct Known {
        unsigned code;
        const char* name;
    };
    static constexpr Known kKnown[] = {
        {0x00A0, "a no-break space"},
        {0x2007, "a figure space"},
        {0x2009, "a thin space"},
        {0x202F, "a narrow no-break space"},
        {0x200B, "a zero-width space"},
        {0x200C, "a zero-width non-joiner"},
        {0x200D, "a zero-width joiner"},
        {0x2060, "a word joiner"},
        {0xFEFF, "a byte-order mark"},
        {0x2212, "a minus sign (write -)"},
        {0x2013, "an en dash (write -)"},
        {0x00AD, "a soft hyphen"},
        {0x066B, "an Arabic decimal separator"},
        {0x3000, "an ideographic space"},
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) continue;
        unsigned code = 0;
        size_t length = 0;
        if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
        }
        if (length == 0 || i + length > text.size()) return "";
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return "";
            code = (code << 6) | (b & 0x3F);
        }
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "U+%04X", code);
        std::string described = std::string(" (it holds ") + buffer;
        for (const auto& k : kKnown) {
            if (k.code == code) described += std::string(", ") + k.name;
        }
        return described + ")";
    }
    return "";
}

// A row of plain numbers between blanks, as numpy.savetxt writes them, read without splitting it
// first; false for any other row (a sign of plus, a quote, a comma, a word, a hole, a number out
// of range, another count of fields), which splitFields and readHeight then answer.
bool readPlainRow(std::string_view content, size_t columns, double* out) {
    const char* at = content.data();
    const char* const end = at + content.size();
    for (size_t n = 0;; ++n) {
        while (at < end && isBlank(*at)) ++at;
        if (at == end) return n == columns;
        const char* digits = at + (*at == '-' ? 1 : 0);
        if (n == columns || digits == end || !(isDigit(*digits) || *digits == '.')) return false;
        double value = 0.0;
        const DoubleRead read = readDouble(at, end, value);
        if (read.code != std::errc() || (read.rest < end && !isBlank(*read.rest))) return false;
        out[n] = value;
        at = read.rest;
    }
}
}  // namespace

bool isBlankLine(std::string_view& line) {
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    for (char c : line) {
        if (!isBlank(c)) return false;
    }
    return true;
}

bool splitFields(std::string_view line, std::vector<std::string_view>& fields, std::string& scratch,
                 std::string& reason) {
    fields.clear();
    scratch.clear();
    // Quoted fields are unquoted into `scratch`, reserved so that views into it stay valid.
    if (line.find('"') != std::string_view::npos) scratch.reserve(line.size());
    size_t i = 0;
    const size_t n = line.size();
    bool afterComma = false;
    bool blankSeparated = false;  // two fields with only blanks between them
    bool innerComma = false;      // a comma with a digit right before and after it
    const bool commaSeparated = line.find(',') != std::string_view::npos;
    while (true) {
        while (i < n && isBlank(line[i])) ++i;
        if (i == n) {
            if (afterComma) fields.emplace_back();
            break;
        }
        if (line[i] == ',') {
            fields.emplace_back();
            ++i;
            afterComma = true;
            continue;
        }
        if (!fields.empty() && !afterComma) blankSeparated = true;
        if (line[i] == '"') {
            const size_t from = scratch.size();
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        scratch += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                scratch += line[i++];
            }
            if (!closed) {
                reason = "a quote that is not closed: " + shellQuote(line.substr(0, 40));
                return false;
            }
            fields.emplace_back(scratch.data() + from, scratch.size() - from);
        } else if (commaSeparated) {
            // Blanks inside a field separated by commas belong to it ("x = 1"), except at its
            // ends; between two digits they are the mark of decimal commas.
            const size_t start = i;
            size_t last = i;
            while (i < n && line[i] != ',') {
                if (!isBlank(line[i])) {
                    if (last + 1 < i && isDigit(line[last]) && isDigit(line[i])) {
                        blankSeparated = true;
                    }
                    last = i;
                }
                ++i;
            }
            fields.push_back(line.substr(start, last + 1 - start));
        } else {
            const size_t start = i;
            while (i < n && !isBlank(line[i])) ++i;
            fields.push_back(line.substr(start, i - start));
        }
        if (i < n && line[i] == ',' && i > 0 && isDigit(line[i - 1]) && i + 1 < n &&
            isDigit(line[i + 1])) {
            innerComma = true;
        }
        while (i < n && isBlank(line[i])) ++i;
        afterComma = i < n && line[i] == ',';
        if (afterComma) ++i;
    }
    if (innerComma && blankSeparated) {
        size_t start = 0;
        while (start < line.size() && isBlank(line[start])) ++start;
        const size_t end = line.find_first_of(" \t", start);
        reason = "decimal commas? " + shellQuote(line.substr(start, end - start)) +
                 " and the fields after it have commas inside numbers and blanks between them; "
                 "write decimal points (0.5), or separate every field by a comma";
        return false;
    }
    return true;
}

bool readHeight(std::string_view field, double& value, std::string& reason) {
    if (field.empty()) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    switch (readDecimal(field, value)) {
        case DecimalResult::ok:
            if (!std::isfinite(value)) value = std::numeric_limits<double>::quiet_NaN();
            return true;
        case DecimalResult::outOfRange:
            reason = shellQuote(field) + " is out of the range of a double";
            return false;
        case DecimalResult::notANumber:
            reason = shellQuote(field) + " is not a number" + describeStranger(field);
            return false;
    }
    return false;
}

bool isNumberField(std::string_view field) {
    double ignored = 0.0;
    return field.empty() || readDecimal(field, ignored) == DecimalResult::ok;
}

bool isPointType(std::string_view field) {
    return field == "i" || field == "o" || field == "u";
}

bool parseRow(std::string_view content, const RowShape& shape, double* out,
              std::vector<std::string_view>& fields, std::string& scratch, std::string& reason) {
    if (!shape.rowLabels && !shape.gnuplotTypes && readPlainRow(content, shape.rawColumns, out)) {
        return true;
    }
    if (!splitFields(content, fields, scratch, reason)) return false;
    // A row of another length is refused after its numbers: a bad one says more.
    const bool ragged = fields.size() != shape.rawColumns;
    const size_t first = shape.rowLabels ? 1 : 0;
    const size_t last = ragged ? fields.size() : fields.size() - (shape.gnuplotTypes ? 1 : 0);
    for (size_t i = first; i < last; ++i) {
        double value = 0.0;
        if (!readHeight(fields[i], value, reason)) return false;
        if (!ragged) out[i - first] = value;
    }
    if (ragged) {
        reason = std::to_string(fields.size()) + " values, but the rows above have " +
                 std::to_string(shape.rawColumns);
        return false;
    }
    if (shape.gnuplotTypes) {
        if (!isPointType(fields[3])) {
            reason = shellQuote(fields[3]) + " is not a point type of gnuplot's table (i, o or u)";
            return false;
        }
        if (fields[3] == "u") out[2] = std::numeric_limits<double>::quiet_NaN();
    }
    return true;
}
