// Data files read by content: text matrices with headers and labels, x y z blocks, matrices with
// coordinates, .npy arrays; every refusal one line naming the file and, for text, the line.
#include "surface/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "surface/line_reader.h"
#include "tests/support/scratch_folder.h"

using namespace std::string_literals;

namespace {
// The unnamed stream is flushed and closed at the end of its statement, so the file is complete
// when the path is returned. Binary mode keeps CR, LF and NUL bytes as given.
std::string write(const ScratchFolder& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

bool readText(const std::string& bytes, DataGrid& grid, std::string& error,
              DataFormat format = DataFormat::guess) {
    // The file is always called f, the name that the expected messages below start with. Folder
    // and file are removed on return.
    ScratchFolder folder;
    return readDataFile(write(folder, "f", bytes), {format, false}, grid, error);
}

// A refusal is recorded as a failure with its message, but the test goes on with whatever the grid
// then holds, so the comparisons after it may fail as well.
DataGrid read(const std::string& bytes, DataFormat format = DataFormat::guess) {
    DataGrid grid;
    std::string error;
    EXPECT_TRUE(readText(bytes, grid, error, format)) << error;
    return grid;
}

// Heights with holes written as -1000, to compare whole matrices.
std::vector<double> marked(const HeightMatrix& m) {
    // NaN is unequal even to itself, so vectors holding it could never compare equal. The marker
    // works as long as no test uses -1000 as a real height.
    std::vector<double> out;
    for (double z : m.heights) out.push_back(std::isfinite(z) ? z : -1000.0);
    return out;
}

// An error comes last, after the lines read before it, so a test can look at back(). Each view is
// copied into a string because it owns no bytes itself.
std::vector<std::string> lines(const std::string& text) {
    ScratchFolder folder;
    std::FILE* stream = std::fopen(write(folder, "t", text).c_str(), "rb");
    LineReader reader(stream, "t");
    std::vector<std::string> out;
    std::string_view line;
    while (reader.next(line)) out.emplace_back(line);
    if (!reader.error().empty()) out.push_back("error: " + reader.error());
    std::fclose(stream);
    return out;
}

// A .npy file as numpy.save writes version 1: the magic, the header padded to 64 bytes.
std::string npy(const std::string& descr, bool fortran, const std::string& shape,
                const std::string& data) {
    // The 10 stands for the magic, version and length bytes, the 1 for the closing line feed. With
    // '<f8', False and (2, 3) the dictionary has 59 characters, so 58 spaces are added: 10 + 117 +
    // 1 = 128.
    std::string dict = "{'descr': '" + descr +
                       "', 'fortran_order': " + (fortran ? "True" : "False") +
                       ", 'shape': " + shape + ", }";
    while ((10 + dict.size() + 1) % 64 != 0) dict += ' ';
    dict += '\n';
    std::string out = "\x93NUMPY\x01";
    // Appended as a character, since a NUL inside the literal above would end the string there.
    out += '\0';
    // The header's length, low byte first: 118 characters, line feed included, give 0x76 and then
    // 0x00.
    out += static_cast<char>(dict.size() & 0xFF);
    out += static_cast<char>(dict.size() >> 8);
    return out + dict + data;
}

template <typename T>
std::string bytesOf(std::initializer_list<T> values, bool swap = false) {
    // Values are copied in the machine's own byte order, so the '<' cases need a little-endian
    // host; `swap` turns each value round for the '>' cases. An int16_t 1 gives 01 00, or 00 01
    // when swapped.
    std::string out;
    for (T v : values) {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        if (swap) std::reverse(b, b + sizeof(T));
        out.append(b, sizeof(T));
    }
    return out;
}
}  // namespace

TEST(LineReader, EndsLinesAtLineFeedsCarriageReturnsAndBoth) {
    // CR-LF is one line end, but two carriage returns are two. Text after the last end is still a
    // line, while an end at the very end of the file adds no empty one.
    EXPECT_EQ(lines("a\nb\r\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(lines("a\r\rb\n\n"), (std::vector<std::string>{"a", "", "b", ""}));
    // The UTF-8 byte order mark is dropped. The literal is split because the escape \xBF would
    // otherwise take in the digit 1.
    EXPECT_EQ(lines("\xEF\xBB\xBF"
                    "1 2\n"),
              (std::vector<std::string>{"1 2"}));
    EXPECT_EQ(lines(""), std::vector<std::string>{});
    // Lines across the reader's refills, a CR-LF split between two of them.
    std::string text;
    // Even numbers end in CR alone and odd ones in CR-LF, about 184 KB in all. A CR-LF taken as
    // two ends, or a CR missed at a refill, would change the count of 30000.
    for (int i = 0; i < 30000; ++i) text += std::to_string(i) + (i % 2 ? "\r\n" : "\r");
    const std::vector<std::string> got = lines(text);
    ASSERT_EQ(got.size(), 30000u);
    EXPECT_EQ(got[29999], "29999");
    EXPECT_EQ(got[12345], "12345");
}

TEST(LineReader, StopsAtANulByteOrALineWithoutEnd) {
    // The s suffix keeps the bytes after the NUL, where a plain literal would be cut short.
    EXPECT_EQ(lines("1 2\n3\0 4\n"s).back(),
              "error: t:2: a NUL byte: this is not a text file (for a "
              "NumPy array, save it with numpy.save)");
    // Ten spaces over the limit and no line end. rfind with position 0 tests whether the message
    // starts with the text.
    std::string endless(kMaxLineBytes + 10, ' ');
    EXPECT_EQ(lines("1\n" + endless).back().rfind("error: t:2: a line longer than 64 MiB", 0), 0u);
}

TEST(DataFile, ReadsMatricesWithHeadersLabelsAndHoles) {
    struct Case {
        const char* text;
        int columns, rows;
        std::vector<double> heights;
        std::vector<std::string> names;
    };
    // Heights are listed row by row. An empty field between commas is a hole: ",2,3," has four
    // fields, the first and last of them empty. One field that is not a number is enough to make
    // the first row a header, as in "2019 2020 2021 name", whose years then become column names.
    const Case cases[] = {
        {"1 2 3 4\n5 6 7 8\n", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {"1,2\n3,4", 2, 2, {1, 2, 3, 4}, {}},
        {"  1 ,\t2  \r\n3,4 \r\n", 2, 2, {1, 2, 3, 4}, {}},
        {"# c\n\n1 2 # rest\n   \n3 4\n", 2, 2, {1, 2, 3, 4}, {}},
        {"1,,3,4\n,2,3,\n", 4, 2, {1, -1000, 3, 4, -1000, 2, 3, -1000}, {}},
        {"nan 2\ninf -Infinity\n", 2, 2, {-1000, 2, -1000, -1000}, {}},
        {"a,b\n1,2\n3,4\n", 2, 2, {1, 2, 3, 4}, {"a", "b"}},
        {"PK,x = 1\n1,2\n", 2, 1, {1, 2}, {"PK", "x = 1"}},
        {"\"x 1\",\"y, 2\"\n1,2\n", 2, 1, {1, 2}, {"x 1", "y, 2"}},
        {"2019 2020 2021 name\n1 2 3 4\n", 4, 1, {1, 2, 3, 4}, {"2019", "2020", "2021", "name"}},
        // A first column of labels, named in the header or not.
        {",a,b\nr1,1,2\n\"r 2\",3,4\n", 2, 2, {1, 2, 3, 4}, {"a", "b"}},
        {"a b\nr1 1 2\nr2 3 4\n", 2, 2, {1, 2, 3, 4}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DataGrid g = read(c.text);
        EXPECT_EQ(g.matrix.columns, c.columns);
        EXPECT_EQ(g.matrix.rows, c.rows);
        EXPECT_EQ(marked(g.matrix), c.heights);
        EXPECT_EQ(g.columnNames, c.names);
        EXPECT_FALSE(g.coordinatesGiven);
        // A note is for readings that could have gone another way; none of these cases may produce
        // one.
        EXPECT_TRUE(g.note.empty()) << g.note;
    }
}

TEST(DataFile, SaysWhenAFirstRowWithALabelIsTakenAsTheHeader) {
    // Every row here starts with a label, but the first cannot be told from a header that names
    // its label column. So the 1 and 2 of r1 become column names, two rows of heights remain, and
    // the note tells the user.
    const DataGrid g = read("r1 1 2\nr2 3 4\nr3 5 6\n");
    EXPECT_EQ(g.matrix.rows, 2);
    EXPECT_EQ(marked(g.matrix), (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(g.columnNames, (std::vector<std::string>{"1", "2"}));
    EXPECT_NE(g.note.find("f: line 1 is read as a header"), std::string::npos) << g.note;
}

TEST(DataFile, ReadsPointsInBlocksAtTheirCoordinates) {
    // gnuplot's table: comments, a column of point types, one blank line between scan lines.
    const DataGrid g = read(
        "\n# Surface 0 of 1 surfaces\n\n# IsoCurve 0\n# x y z type\n 0 5 1 i\n 1 5 2 i\n 3 5 0 u\n"
        "\n# IsoCurve 1\n 0 7 4 o\n 1 7 5 i\n 3 7 6 i\n\n");
    EXPECT_EQ(g.matrix.columns, 3);
    EXPECT_EQ(g.matrix.rows, 2);
    // The point of type u becomes a hole, although its z reads 0.
    EXPECT_EQ(marked(g.matrix), (std::vector<double>{1, 2, -1000, 4, 5, 6}));
    EXPECT_TRUE(g.coordinatesGiven);
    // The x values 0, 1, 3 are not evenly spaced, so a first and a last value could not describe
    // them. Each vertex then carries its own x and y, in the same order as the heights.
    EXPECT_EQ(g.matrix.vertexX, (std::vector<double>{0, 1, 3, 0, 1, 3}));
    EXPECT_EQ(g.matrix.vertexY, (std::vector<double>{5, 5, 5, 7, 7, 7}));

    // Evenly spaced points become the matrix's first and last coordinates; a header names axes.
    const DataGrid even = read("x,y,height\n0,10,1\n2,10,2\n\n0,20,3\n2,20,4\n");
    EXPECT_TRUE(even.coordinatesGiven);
    // No list of vertices is kept here, since the first and last values say it all.
    EXPECT_TRUE(even.matrix.vertexX.empty());
    EXPECT_EQ(marked(even.matrix), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(even.matrix.xFirst, 0);
    EXPECT_EQ(even.matrix.xLast, 2);
    EXPECT_EQ(even.matrix.yFirst, 10);
    EXPECT_EQ(even.matrix.yLast, 20);
    EXPECT_EQ(even.axisNames[2], "height");

    // Without blank lines, only when asked: scan lines where y changes, or x when it is held.
    const std::string flat = "0 0 1\n1 0 2\n0 1 3\n1 1 4\n";
    // Three columns without blank lines could be either form. The guess is a matrix of three
    // columns, and a one-line note names the option for the other reading.
    const DataGrid asMatrix = read(flat);
    EXPECT_EQ(asMatrix.matrix.columns, 3);
    EXPECT_NE(asMatrix.note.find("--format xyz"), std::string::npos);
    EXPECT_EQ(asMatrix.note.find('\n'), std::string::npos);
    // y goes 0, 0, 1, 1, so a new scan line starts at the third point: two rows of two.
    const DataGrid byY = read(flat, DataFormat::points);
    EXPECT_EQ(marked(byY.matrix), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(byY.matrix.columns, 2);
    // Here x is held while y runs 0, 1, 2, and the change of x from 0 to 1 starts the second scan
    // line.
    const DataGrid byX = read("0 0 1\n0 1 2\n0 2 3\n1 0 4\n1 1 5\n1 2 6\n", DataFormat::points);
    EXPECT_EQ(byX.matrix.columns, 3);
    EXPECT_EQ(byX.matrix.rows, 2);
    // Its scan lines run along y: each vertex keeps its own coordinates.
    EXPECT_TRUE(byX.coordinatesGiven);
    EXPECT_EQ(byX.matrix.vertexX, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(byX.matrix.vertexY, (std::vector<double>{0, 1, 2, 0, 1, 2}));
}

TEST(DataFile, ReadsAMatrixWithARowAndAColumnOfCoordinates) {
    // The corner field, 3 here, is not a height. The rest of the first row gives the x values, and
    // the first field of each later row gives its y. As 0, 1, 5 are uneven, the vertices keep
    // their own coordinates.
    const DataGrid g = read("3 0 1 5\n10 1 2 3\n30 4 5 6\n", DataFormat::coordinateMatrix);
    EXPECT_EQ(g.matrix.columns, 3);
    EXPECT_EQ(g.matrix.rows, 2);
    EXPECT_EQ(marked(g.matrix), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(g.coordinatesGiven);
    EXPECT_EQ(g.matrix.vertexX, (std::vector<double>{0, 1, 5, 0, 1, 5}));
    EXPECT_EQ(g.matrix.vertexY, (std::vector<double>{10, 10, 10, 30, 30, 30}));
}

TEST(DataFile, ReadsNpyOfEveryTypeByteOrderAndLayout) {
    const std::vector<double> want{1, 2, 3, 4, 5, 6};
    const std::string shape = "(2, 3)";
    struct Case {
        const char* what;
        std::string file;
    };
    // A Fortran array is stored column by column, so those cases write 1, 4, 2, 5, 3, 6 and must
    // still come out as 1 to 6 row by row. Values this small are exact in every type, so one
    // expected vector serves for all of them.
    const Case cases[] = {
        {"<f8", npy("<f8", false, shape, bytesOf<double>({1, 2, 3, 4, 5, 6}))},
        {">f8", npy(">f8", false, shape, bytesOf<double>({1, 2, 3, 4, 5, 6}, true))},
        {"<f4", npy("<f4", false, shape, bytesOf<float>({1, 2, 3, 4, 5, 6}))},
        {">f4 fortran", npy(">f4", true, shape, bytesOf<float>({1, 4, 2, 5, 3, 6}, true))},
        {"|i1", npy("|i1", false, shape, bytesOf<int8_t>({1, 2, 3, 4, 5, 6}))},
        {"|u1", npy("|u1", false, shape, bytesOf<uint8_t>({1, 2, 3, 4, 5, 6}))},
        {">i2", npy(">i2", false, shape, bytesOf<int16_t>({1, 2, 3, 4, 5, 6}, true))},
        {"<u4 fortran", npy("<u4", true, shape, bytesOf<uint32_t>({1, 4, 2, 5, 3, 6}))},
        {"<i8", npy("<i8", false, shape, bytesOf<int64_t>({1, 2, 3, 4, 5, 6}))},
        {">u8", npy(">u8", false, shape, bytesOf<uint64_t>({1, 2, 3, 4, 5, 6}, true))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The magic bytes alone must lead to the same result as naming the format.
        for (DataFormat format : {DataFormat::guess, DataFormat::npy}) {
            const DataGrid g = read(c.file, format);
            EXPECT_EQ(g.matrix.columns, 3);
            EXPECT_EQ(g.matrix.rows, 2);
            EXPECT_EQ(g.matrix.heights, want);
            // Without coordinates the indices serve: three columns run from 0 to 2, two rows from
            // 0 to 1.
            EXPECT_EQ(g.matrix.xLast, 2);
            EXPECT_EQ(g.matrix.yLast, 1);
        }
    }
    // NaN and infinity in binary data are holes, just as in text; a negative height is kept.
    const DataGrid holes =
        read(npy("<f8", false, "(1, 3)", bytesOf<double>({NAN, INFINITY, -0.5})));
    EXPECT_EQ(marked(holes.matrix), (std::vector<double>{-1000, -1000, -0.5}));
}

TEST(DataFile, RefusesWhatItCannotReadInOneLine) {
    struct Case {
        std::string bytes;
        DataFormat format;
        const char* error;
    };
    // Four float64 values, 32 bytes. They fill a (2, 2) array, so those cases are refused for
    // their type alone, while (2, 3) promises six values and ends after four.
    const std::string f8 = bytesOf<double>({1, 2, 3, 4});
    const Case cases[] = {
        {"1 2 3\n4 5\n", DataFormat::guess, "f:2: 2 values, but the rows above have 3"},
        {"1 2\n3 x\n", DataFormat::guess, "f:2: x is not a number"},
        {"1 two\n", DataFormat::guess, "f:1: two is not a number (and no rows of numbers follow)"},
        {"1 2\n3 4\xC2\xA0"
         "5\n",
         DataFormat::guess,
         "f:2: '4'$'\\302'''$'\\240''5' is not a number (it holds U+00A0, a no-break space)"},
        {"1 2\n3 \xE2\x88\x92"
         "4\n",
         DataFormat::guess, "(it holds U+2212, a minus sign (write -))"},
        {"0,5 1,5\n", DataFormat::guess, "f:1: decimal commas? 0,5 and the fields after it"},
        {"1,2\n0,5 1,5\n", DataFormat::guess, "f:2: decimal commas?"},
        {"a,b\n1,2,3\n", DataFormat::guess,
         "f:1: a header of 2 names (a, b) over rows of 3 values (line 2)"},
        {"a,b,c\n1,x,2\n", DataFormat::guess, "f:2: x is not a number"},
        {"a b\n1 x\n", DataFormat::guess, "f:2: x is not a number"},
        {"\"open,1\n", DataFormat::guess, "f:1: a quote that is not closed"},
        {"1 2\0 3\n"s, DataFormat::guess, "f:1: a NUL byte"},
        {"", DataFormat::guess, "f: no heights"},
        {"# nothing\n\n", DataFormat::guess, "f: no heights"},
        {"x y\n", DataFormat::guess, "f:1: x is not a number (and no rows of numbers follow)"},
        {"1 2 3\n\n\n4 5 6\n", DataFormat::guess, "f:4: a second data set after two blank lines"},
        {"1 2 3\n4 5 6\n\n7 8 9\n", DataFormat::guess,
         "f:4: a scan line of 1 points, but the first has 2 (every block between blank lines is "
         "one row of the grid); for a matrix of heights give --format matrix"},
        {"1 2 3 4\n", DataFormat::points, "f: x y z points need three columns, the file has 4"},
        {"1 2 3\n1 nan 3\n", DataFormat::points, "f:2: a point without its x or y"},
        {"1 2\n3 4\n", DataFormat::coordinateMatrix, ""},
        {"9 1\n", DataFormat::coordinateMatrix, "f: a matrix with coordinates needs a row of x"},
        {"PK\x03\x04", DataFormat::guess, "f: a zip archive (numpy.savez?)"},
        {"1 2\n", DataFormat::npy, "f: not a NumPy file: it starts with '1 2'"},
        {"\x93NUMPX\x01", DataFormat::guess,
         "f: not a NumPy file: it starts with ''$'\\223''NUMPX' where a .npy file starts with "
         "''$'\\223''NUMPY'"},
        {"\x93NUMPY\x01\x00\x40"s, DataFormat::guess, "f: a truncated NumPy file (it ends inside"},
        {npy("<f8", false, "(5,)", f8), DataFormat::guess,
         "f: a 1-D NumPy array of float64, shape (5,); a surface is a 2-D array (rows, columns)"},
        {npy("<f8", false, "(1, 2, 2)", f8), DataFormat::guess,
         "f: a 3-D NumPy array of float64, shape (1, 2, 2)"},
        {npy("<f8", false, "()", f8), DataFormat::guess, "f: a 0-D NumPy array"},
        {npy("<c16", false, "(2, 2)", f8), DataFormat::guess,
         "f: a NumPy array of type '<c16'; float64, float32 and integer arrays are read"},
        {npy("<f2", false, "(2, 2)", f8), DataFormat::guess, "f: a NumPy array of type '<f2'"},
        {npy("|b1", false, "(2, 2)", f8), DataFormat::guess, "f: a NumPy array of type '|b1'"},
        {npy("<f8", false, "(2, 3)", f8), DataFormat::guess,
         "f: a truncated NumPy file: the header promises 6 values, the file ends after 4"},
        {npy("<f8", false, "(0, 3)", ""), DataFormat::guess, "f: a NumPy array of shape (0, 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        DataGrid g;
        std::string error;
        if (c.error[0] == '\0') continue;
        EXPECT_FALSE(readText(c.bytes, g, error, c.format));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A line feed must not slip in through the bytes that the message quotes from the file.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(DataFile, ReadsTheFormatNames) {
    DataFormat f = DataFormat::guess;
    EXPECT_TRUE(parseDataFormat("xyz", f));
    EXPECT_EQ(f, DataFormat::points);
    EXPECT_TRUE(parseDataFormat("matrix-xy", f));
    EXPECT_EQ(f, DataFormat::coordinateMatrix);
    EXPECT_TRUE(parseDataFormat("npy", f));
    EXPECT_TRUE(parseDataFormat("matrix", f));
    EXPECT_EQ(f, DataFormat::matrix);
    // Comma-separated text has no format name of its own; it is read as a matrix.
    EXPECT_FALSE(parseDataFormat("csv", f));
}

TEST(DataFile, ReadsTablesLargerThanOneBatchInOrder) {
    // 1200 scan lines of 500 points, about 7 MB: blocks and errors cross the parsing batches.
    std::string text;
    long long line = 0;
    for (int k = 0; k < 1200; ++k) {
        for (int j = 0; j < 500; ++j) {
            // The heights depend on both indices.
            text += std::to_string(j) + " " + std::to_string(k) + " " +
                    std::to_string((j * k) % 7) + "\n";
            ++line;
        }
        text += "\n";
        ++line;
    }
    // No format is given: three columns in blocks parted by blank lines are taken as points.
    const DataGrid g = read(text);
    EXPECT_EQ(g.matrix.columns, 500);
    EXPECT_EQ(g.matrix.rows, 1200);
    // The last point of the last scan line: 1199 and 499 both leave 2 when divided by 7, so the
    // height is 4.
    EXPECT_EQ(g.matrix.heights[1199 * 500 + 499], (1199 * 499) % 7);
    EXPECT_EQ(g.matrix.yLast, 1199);

    // Of two bad lines far apart, the first is named; a short block after them is not reached.
    std::string bad = text;
    const auto lineStart = [&](long long number) {
        size_t at = 0;
        for (long long n = 1; n < number; ++n) at = bad.find('\n', at) + 1;
        return at;
    };
    bad.replace(lineStart(501000), 1, "x");
    // 300000 = 598 * 501 + 402, the point "401 598 6", which becomes "y01 598 6". The edit above
    // lies further on, so this line's number still holds.
    bad.replace(lineStart(300000), 1, "y");
    bad.insert(lineStart(550000), "1 2\n");
    DataGrid ignored;
    std::string error;
    EXPECT_FALSE(readText(bad, ignored, error));
    EXPECT_NE(error.find("f:300000: "), std::string::npos) << error;
}

TEST(DataFile, ReadsLongLinesAcrossReadsAndBatches) {
    // 40 rows of 30000 heights, about 10 MB in lines of 250 KB: every line is cut by the reads
    // and the batches end inside the file; CRLF line ends and comment lines between the rows.
    const int rows = 40, columns = 30000;
    std::string text;
    for (int k = 0; k < rows; ++k) {
        // Comments stand before rows 3, 10, 17, 24, 31 and 38. They must neither count as rows nor
        // break the matrix apart.
        if (k % 7 == 3) text += "# a comment between rows\r\n";
        for (int j = 0; j < columns; ++j) {
            // Each height spells its own place: row 12, column 5 is "12.5". A row or a piece of a
            // line put in the wrong place therefore shows up as a wrong number.
            text += (j > 0 ? " " : "") + std::to_string(k) + "." + std::to_string(j % 997);
        }
        text += "\r\n";
    }
    const DataGrid g = read(text);
    // These two stop the test on a wrong size, since the loop below indexes the heights by the
    // expected one.
    ASSERT_EQ(g.matrix.columns, columns);
    ASSERT_EQ(g.matrix.rows, rows);
    for (int k = 0; k < rows; ++k) {
        // Every 331st column is checked, 91 in each row.
        for (int j = 0; j < columns; j += 331) {
            // The comparison is exact: the reader must give the same double as std::stod does for
            // the same digits.
            const double expected = std::stod(std::to_string(k) + "." + std::to_string(j % 997));
            ASSERT_EQ(g.matrix.heights[static_cast<size_t>(k * columns + j)], expected)
                << "row " << k << ", column " << j;
        }
    }
}

TEST(DataFile, NamesTheFirstPointWithoutItsXOrYInALargeGrid) {
    // 200000 points in 400 scan lines, checked in parallel blocks: of two points without their
    // x or y, far apart, the first is named.
    std::string text;
    for (int k = 0; k < 400; ++k) {
        for (int j = 0; j < 500; ++j) {
            const int point = k * 500 + j;
            const std::string x = point == 90000 ? "nan" : std::to_string(j);
            const std::string y = point == 150000 ? "nan" : std::to_string(k);
            text += x + " " + y + " " + std::to_string(j % 7) + "\n";
        }
        text += "\n";
    }
    DataGrid g;
    std::string error;
    // The format is named so that the nan fields are judged as coordinates; as plain heights they
    // would be holes.
    EXPECT_FALSE(readText(text, g, error, DataFormat::points));
    EXPECT_EQ(
        error.substr(error.find(':') + 1),
        std::to_string(180 * 501 + 1) + ": a point without its x or y (only z may be a hole)");
}
