// Text tables read where they lie in a regular file against the same bytes read line by line
// from a stream in memory: the same rows, blocks, lines and holes, and the same first error.
#include "surface/text_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "surface/line_reader.h"
#include "surface/mapped_rows.h"
#include "tests/support/scratch_folder.h"

using namespace std::string_literals;

namespace {
// More text than the reading in place leaves to the line reader, in many pieces.
constexpr int kRows = 60000;

std::string number(int k, int j) {
    char text[40];
    std::snprintf(text, sizeof text, "%.18e", std::sin(k * 0.01) * std::cos(j * 0.3) * 7.0);
    return text;
}

// Rows of `columns` numbers; every `block` rows a blank line, every `comment` rows a comment line.
std::string rows(int count, int columns, const std::string& end, int block = 0, int comment = 0) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        if (block > 0 && k > 0 && k % block == 0) text += end;
        if (comment > 0 && k % comment == 3) text += "# a comment" + end;
        for (int j = 0; j < columns; ++j) text += (j > 0 ? " " : "") + number(k, j);
        text += end;
    }
    return text;
}

struct Read {
    bool ok = false;
    std::string error;
    TextTable table;
};

Read readFile(const std::string& bytes) {
    ScratchFolder folder;
    const std::string path = folder.file("t");
    std::ofstream(path, std::ios::binary) << bytes;
    Read r;
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    r.ok = readTextTable(stream, "", "t", r.table, r.error);
    std::fclose(stream);
    return r;
}

// A stream without a file: read line by line.
Read readStream(std::string bytes) {
    Read r;
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    r.ok = readTextTable(stream, "", "t", r.table, r.error);
    std::fclose(stream);
    return r;
}

void expectSame(const Read& got, const Read& want) {
    EXPECT_EQ(got.ok, want.ok);
    EXPECT_EQ(got.error, want.error);
    const TextTable& a = got.table;
    const TextTable& b = want.table;
    EXPECT_EQ(a.columns, b.columns);
    EXPECT_EQ(a.rows, b.rows);
    ASSERT_EQ(a.values.size(), b.values.size());
    // Bit for bit: holes, signed zeros and the rounding of every number.
    EXPECT_EQ(std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(double)), 0);
    EXPECT_EQ(a.blockStarts, b.blockStarts);
    EXPECT_EQ(a.lineOfRow, b.lineOfRow);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.headerLine, b.headerLine);
    EXPECT_EQ(a.rowLabels, b.rowLabels);
    EXPECT_EQ(a.gnuplotTypes, b.gnuplotTypes);
    EXPECT_EQ(a.note, b.note);
}

// The line of `text` that starts after `ends` line feeds replaced by `by`.
std::string replaceLine(std::string text, long long ends, const std::string& by) {
    size_t at = 0;
    for (long long n = 0; n < ends; ++n) at = text.find('\n', at) + 1;
    return text.replace(at, text.find('\n', at) - at, by);
}
// The rows after a first row of 1 2 3, read where they lie or refused with the table left as it
// was.
bool readRest(const std::string& bytes, TextTable& table, size_t windowBytes = kMappedWindowBytes) {
    ScratchFolder folder;
    const std::string path = folder.file("t");
    std::ofstream(path, std::ios::binary) << bytes;
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    LineReader reader(stream, "t");
    std::string_view line;
    EXPECT_TRUE(reader.next(line) && line == "1 2 3");
    table.columns = 3;
    table.rows = 1;
    table.values = {1, 2, 3};
    table.lineOfRow = {1};
    const bool read =
        readMappedRows(stream, reader, RowShape{3, false, false}, 0, table, windowBytes);
    std::fclose(stream);
    return read;
}
}  // namespace

TEST(TextTable, ReadsAFileInPlaceAsLineByLine) {
    const std::string matrix = rows(kRows / 20, 25, "\n");
    std::string odd;  // numbers the plain reading leaves to the fields' own
    for (int k = 0; k < kRows; ++k) {
        odd += "+1.5\t" + number(k, 1) + " nan -inf 1e-400 -0 .5 " + std::to_string(k) + ".\n";
    }
    std::string csv;
    for (int k = 0; k < kRows; ++k) csv += number(k, 0) + ", ," + number(k, 2) + ",\"7\"\n";
    std::string labelled = "a b c\n";
    for (int k = 0; k < kRows; ++k)
        labelled += "r" + std::to_string(k) + " 1 2 " + number(k, 3) + "\n";
    std::string typed;
    for (int k = 0; k < kRows; ++k) {
        if (k > 0 && k % 100 == 0) typed += "\n";
        typed += std::to_string(k % 100) + " " + std::to_string(k / 100) + " " + number(k, 1) +
                 (k % 17 == 0 ? " u\n" : " i\n");
    }
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"savetxt", matrix},
        {"no end on the last line", matrix.substr(0, matrix.size() - 1)},
        {"blocks, comments, LF", rows(kRows, 3, "\n", 50, 7)},
        {"blocks, comments, CR LF", rows(kRows, 3, "\r\n", 50, 7)},
        {"blocks, comments, CR", rows(kRows, 3, "\r", 50, 7)},
        {"a blank line inside a block", replaceLine(rows(kRows, 3, "\n", 50), 9000, "")},
        {"a byte-order mark and a header", "\xEF\xBB\xBFx,y,z\n" + rows(kRows, 3, "\n", 40)},
        {"signs, holes, underflow", odd},
        {"commas and quotes", csv},
        {"row labels", labelled},
        {"gnuplot's point types", typed},
        {"trailing blank lines and comments", matrix + "\n\n# end\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read want = readStream(c.text);
        ASSERT_TRUE(want.ok) << want.error;
        expectSame(readFile(c.text), want);
    }
}

TEST(TextTable, CutsAtEveryByteOfACrLfLineEnd) {
    // Five lines of 7 bytes and a blank one, 37 bytes, after a first line of 7 to 43: the
    // pieces' bounds fall on every byte of the run, every CR and LF among them.
    std::string body;
    for (int k = 0; body.size() < (size_t{3} << 20); ++k) {
        body += std::to_string(k % 10) + " 2 3\r\n" + (k % 5 == 4 ? "\r\n" : "");
    }
    for (int shift = 0; shift < 37; ++shift) {
        SCOPED_TRACE(shift);
        const std::string text =
            "1 2 3" + std::string(static_cast<size_t>(shift), ' ') + "\r\n" + body;
        const Read want = readStream(text);
        ASSERT_TRUE(want.ok) << want.error;
        expectSame(readFile(text), want);
    }
}

TEST(TextTable, NamesTheSameFirstErrorInPlaceAsLineByLine) {
    const std::string flat = rows(kRows, 3, "\n");
    const std::string blocks = rows(kRows, 3, "\n", 50);
    const long long last = kRows - 5;
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a word near the start", replaceLine(flat, 3, "1 x 3")},
        {"a word near the end", replaceLine(flat, last, "1 2 x")},
        {"a ragged row", replaceLine(flat, last, "1 2")},
        {"decimal commas", replaceLine(flat, last, "0,5 1,5 2,5")},
        {"two bad rows", replaceLine(replaceLine(flat, last, "y 2 3"), 30000, "1 z 3")},
        {"a second data set", replaceLine(blocks, last, "\n")},
        {"a comment between two blank lines", replaceLine(blocks, last, "\n# c\n")},
        {"a NUL byte", replaceLine(flat, last, "1 2\0 3"s)},
        // The line reader meets a NUL in the same read as a bad row before it, and names it.
        {"a NUL after a bad row", replaceLine(replaceLine(flat, last, "1 2\0 3"s), last - 3, "x")},
        {"a NUL far after a bad row", replaceLine(replaceLine(flat, last, "1 2\0 3"s), 3, "x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read want = readStream(c.text);
        ASSERT_FALSE(want.ok);
        expectSame(readFile(c.text), want);
    }
}

TEST(TextTable, ReadsInPlaceOnlyWhatTheLineReaderWouldTake) {
    const std::string text = "1 2 3\n" + rows(kRows, 3, "\n", 50);
    TextTable table;
    ASSERT_TRUE(readRest(text, table));
    EXPECT_EQ(table.rows, kRows + 1);
    EXPECT_EQ(table.lineOfRow.back(), kRows + kRows / 50);
    EXPECT_EQ(table.blockStarts.size(), static_cast<size_t>(kRows / 50 - 1));
    for (const std::string& refused :
         {replaceLine(text, 30000, "1 2\0 3"s), replaceLine(text, 30000, "1 2 x"),
          replaceLine(text, 30000, "\n")}) {
        TextTable left;
        EXPECT_FALSE(readRest(refused, left));
        EXPECT_EQ(left.rows, 1);
        EXPECT_EQ(left.values, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(left.lineOfRow, std::vector<long long>{1});
        EXPECT_TRUE(left.blockStarts.empty());
    }
}

TEST(TextTable, CarriesRowsBlocksAndLinesAcrossWindows) {
    // Windows of 2 MB: rows between long comments, a long blank line before every other row (a
    // window's end falls in one as often as in a comment), CR LF.
    const std::string comment = "# " + std::string(1000, '-') + "\n";
    std::string text = "1 2 3\r\n";
    for (int k = 0; text.size() < (size_t{12} << 20); ++k) {
        if (k % 2 == 0) text += std::string(1000, ' ') + "\r\n";
        text += std::to_string(k % 40) + " " + std::to_string(k / 40) + " " + number(k, 2) + "\r\n";
        text += comment;
    }
    Read got;
    got.ok = readRest(text, got.table, size_t{2} << 20);
    const Read want = readStream(text);
    ASSERT_TRUE(want.ok) << want.error;
    expectSame(got, want);
}
