// Height files: fields, comments, holes, and every refusal naming its line.
#include "surface/height_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {
// Parses height text into a matrix and checks its shape, its values and the message of each
// refusal. Texts expected to parse go through parsed(), which names the input "f", the prefix the
// expected errors carry. marked() makes matrices with holes comparable, and the last test feeds
// the same format through a stream instead of a string.
HeightMatrix parsed(const std::string& text) {
    HeightMatrix matrix;
    std::string error;
    EXPECT_TRUE(parseHeights(text, "f", matrix, error)) << error;
    return matrix;
}

// Heights with holes written as -1000, to compare whole matrices.
std::vector<double> marked(const HeightMatrix& m) {
    std::vector<double> out;
    for (double z : m.heights) out.push_back(std::isfinite(z) ? z : -1000.0);
    return out;
}
}  // namespace

TEST(HeightFile, ReadsRowsSeparatedByBlanksOrCommas) {
    struct Case {
        const char* text;
        int columns, rows;
        std::vector<double> heights;
    };
    // An empty field between, before or after commas is a hole and still counts as a column, while
    // blanks around a comma add none. Numbers too small for a double become zero rather than an
    // error.
    const Case cases[] = {
        {"1 2 3\n4 5 6\n", 3, 2, {1, 2, 3, 4, 5, 6}},
        {"1,2,3\n4,5,6", 3, 2, {1, 2, 3, 4, 5, 6}},
        {"  1 ,\t2 , 3  \r\n4,5 , 6\r\n", 3, 2, {1, 2, 3, 4, 5, 6}},
        {"# a comment\n\n1 2 # the rest\n   \n3 4\n#\n", 2, 2, {1, 2, 3, 4}},
        {"-1.5e2 +2 .5\n", 3, 1, {-150, 2, 0.5}},
        {"7\n8\n9\n", 1, 3, {7, 8, 9}},
        {"1,,3\n", 3, 1, {1, -1000, 3}},
        {",2,3\n", 3, 1, {-1000, 2, 3}},
        {"1,2,\n", 3, 1, {1, 2, -1000}},
        {"nan 2 inf\n-inf NAN Infinity\n", 3, 2, {-1000, 2, -1000, -1000, -1000, -1000}},
        {"1e-400 -1e-400 4.9e-324\n", 3, 1, {0, 0, 4.9e-324}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const HeightMatrix m = parsed(c.text);
        EXPECT_EQ(m.columns, c.columns);
        EXPECT_EQ(m.rows, c.rows);
        EXPECT_EQ(marked(m), c.heights);
    }
}

TEST(HeightFile, ReadsNumbersAsTheNearestDouble) {
    // These need correct rounding: the second is the double just above 0.3, and the last lies just
    // below the smallest normal double.
    const HeightMatrix m = parsed("0.1 0.30000000000000004 1e23 2.2250738585072011e-308\n");
    EXPECT_EQ(m.heights,
              (std::vector<double>{0.1, 0.30000000000000004, 1e23, 2.2250738585072011e-308}));
}

TEST(HeightFile, RefusesNamingTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"1 2\n3\n", "f:2: 1 values, but the rows above have 2"},
        {"\n# c\n1 2\n3 4 5\n", "f:4: 3 values, but the rows above have 2"},
        {"1 2\n3,,\n", "f:2: 3 values, but the rows above have 2"},
        {"1 two\n", "f:1: two is not a number"},
        {"1 2\n3 4x\n", "f:2: 4x is not a number"},
        {"1 0x1p3\n", "f:1: 0x1p3 is not a number"},
        {"1 --2\n", "f:1: --2 is not a number"},
        {"1 2;3\n", "f:1: '2;3' is not a number"},
        {"1e400\n", "f:1: 1e400 is out of the range of a double"},
        {"", "f: no heights"},
        {"\n\n# nothing\n", "f: no heights"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HeightMatrix m;
        std::string error;
        EXPECT_FALSE(parseHeights(c.text, "f", m, error));
        // rfind from position 0 matches only at the start, so the message may go on after the
        // expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(HeightFile, ReadsAWholeStream) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // Longer than one read, so that lines cross the reads' boundaries.
    std::string text;
    // About 68 KB in all; the first column holds the row number, so a lost or split line would
    // show.
    for (int row = 0; row < 3000; ++row) text += std::to_string(row) + " 1 2 3 4 5 6 7 8 9\n";
    std::fputs(text.c_str(), stream);
    // Needed between writing and reading the same stream, and it puts the position back at the
    // start.
    std::rewind(stream);
    HeightMatrix m;
    std::string error;
    EXPECT_TRUE(readHeights(stream, "f", m, error)) << error;
    std::fclose(stream);
    EXPECT_EQ(m.columns, 10);
    EXPECT_EQ(m.rows, 3000);
    // Heights lie row after row, so index 10 * 2999 is the first value of the last row.
    EXPECT_EQ(m.heights[10 * 2999], 2999.0);
}
