// The render tool reading data as people have it, written by the writers they use: numpy's
// savetxt and save, python's csv module, gnuplot's table. Every format of one surface draws the
// plain matrix's picture byte for byte, and every file it cannot read is refused in one line.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tests/support/file_contents.h"
#include "tests/support/on_path.h"
#include "tests/support/scratch_folder.h"
#include "tool_checks.h"

namespace {
const std::string kPython = "/usr/bin/python3";

// Debian's python with numpy, which the test's writers need.
bool haveNumpy() {
    // The access check comes first, so python is started only where it can be executed; exit
    // status 0 then means that the import worked.
    return access(kPython.c_str(), X_OK) == 0 &&
           runCommandLine({kPython, "-c", "import numpy"}).status == 0;
}

// The files of tests/tools/write_data_formats.py, and gnuplot's table of the same surface.
void writeFiles(const ScratchFolder& folder) {
    // An ASSERT that fails here leaves only this helper, so the calling test records the failure
    // but carries on. That form of ASSERT is also why the helper returns void.
    const ToolRun python = runCommandLine({kPython, WRITE_DATA_FORMATS, folder.path()});
    ASSERT_EQ(python.status, 0) << python.err;
    // 31 samples over 0 to 30 and 23 lines over 0 to 22 put each point on whole numbers. The
    // formula is the remainder of x*y+3*x divided by 17, so the heights are whole too and lose
    // nothing when written as text.
    const std::string script = "set table '" + folder.file("gnuplot-table.dat") +
                               "'; set samples 31; set isosamples 23; "
                               "splot [0:30][0:22] (x*y+3*x) - 17*floor((x*y+3*x)/17)";
    const ToolRun gnuplot = runCommandLine({"gnuplot", "-e", script});
    ASSERT_EQ(gnuplot.status, 0) << gnuplot.err;
}

std::string writeText(const ScratchFolder& folder, const std::string& name,
                      const std::string& text) {
    const std::string path = folder.file(name);
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before a tool opens it. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A macro rather than a function, because GTEST_SKIP returns from the function that contains it:
// inside a helper it would leave the helper and the test would go on.
#define REQUIRE_WRITERS()                                                        \
    if (!haveNumpy()) GTEST_SKIP() << kPython << " with numpy is not installed"; \
    if (!onPath("gnuplot")) GTEST_SKIP() << "gnuplot is not installed"
}  // namespace

TEST(RenderDataFormats, EveryWriterGivesThePlainMatrixPicture) {
    REQUIRE_WRITERS();
    ScratchFolder folder;
    writeFiles(folder);
    const std::string reference = folder.file("matrix.png");
    const ToolRun plain = runTool({"--data", folder.file("matrix.txt"), "--png", reference});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string picture = readFile(reference);
    // Without this, an empty reference would match any empty output in the comparisons below.
    ASSERT_FALSE(picture.empty());

    struct Case {
        const char* file;
        std::vector<std::string> options;
    };
    // Most rows give no options, so the tool must work out the format itself. "points-flat.txt"
    // needs xyz spelled out, because without it the file is read as a matrix of 713 rows.
    const Case cases[] = {
        {"matrix-comma.csv", {}},
        {"matrix-tab.tsv", {}},
        {"matrix-cr.txt", {}},
        {"table.csv", {}},
        {"le-f8.npy", {}},
        {"be-f8.npy", {}},
        {"le-f4.npy", {}},
        {"be-f4.npy", {}},
        {"le-i2.npy", {}},
        {"be-i4.npy", {}},
        {"u1.npy", {}},
        {"i1.npy", {}},
        {"le-u8.npy", {}},
        {"fortran.npy", {"--format", "npy"}},
        {"fortran-be-f4.npy", {}},
        {"points.txt", {}},
        {"points.txt", {"--format=xyz"}},
        {"points-flat.txt", {"--format", "xyz"}},
        {"gnuplot-table.dat", {}},
        {"matrix-xy.txt", {"--format", "matrix-xy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.options.empty() ? "" : " " + c.options.back()));
        // The rows share one output name, so a run that fails before writing can leave the
        // previous picture in place; the status check is what catches that.
        const std::string png = folder.file("out.png");
        std::vector<std::string> args{"--data", folder.file(c.file), "--png", png};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Nothing may be printed, not even a note on how the file was read.
        EXPECT_EQ(run.err, "");
        // Compared inside EXPECT_TRUE so that a mismatch does not print the bytes of two PNG
        // files.
        EXPECT_TRUE(readFile(png) == picture);
    }
    // Standard input, text or NumPy.
    for (const char* file : {"matrix.txt", "le-f8.npy", "fortran.npy"}) {
        SCOPED_TRACE(file);
        const std::string png = folder.file("stdin.png");
        // The third argument feeds the file to standard input. The tool sees only "-" and gets no
        // --format, so it has to tell text from NumPy by the bytes.
        const ToolRun run = runTool({"--data", "-", "--png", png}, "", folder.file(file));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(readFile(png) == picture);
    }
    // The line log agrees too.
    EXPECT_EQ(runTool({"--data", folder.file("le-i2.npy")}).out,
              runTool({"--data", folder.file("matrix.txt")}).out);
}

TEST(RenderDataFormats, SaysHowThreeColumnsWithoutBlankLinesWereRead) {
    REQUIRE_WRITERS();
    ScratchFolder folder;
    writeFiles(folder);
    const ToolRun run =
        runTool({"--data", folder.file("points-flat.txt"), "--png", folder.file("flat.png")});
    // The guess is a note and not an error: the run still succeeds, with exactly one line on the
    // error stream. The 713 rows are the 31 x 23 points.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("surfaces-render: note: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("read as a matrix of 713 rows; for x y z points give --format xyz"),
              std::string::npos)
        << run.err;
}

TEST(RenderDataFormats, DrawsPointsAtTheirOwnCoordinates) {
    ScratchFolder folder;
    // The same mesh, once at even coordinates and once with its last column moved out to 5.
    const std::string even =
        writeText(folder, "even.txt", "0 0 1\n1 0 2\n2 0 1\n\n0 1 2\n1 1 3\n2 1 2\n");
    // Only the x of the third point in each scan line changes, from 2 to 5; heights and blank
    // lines stay the same.
    const std::string moved =
        writeText(folder, "moved.txt", "0 0 1\n1 0 2\n5 0 1\n\n0 1 2\n1 1 3\n5 1 2\n");
    const std::string view = "--view=30,200,30,100";
    // Drawn bare, in the data's units, as the plain matrix is.
    const ToolRun a = runTool({"--data", even, view, "--no-axes", "--aspect=data", "--colors=16"});
    const ToolRun b = runTool({"--data", moved, view, "--no-axes", "--aspect=data", "--colors=16"});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    // The mesh is the same, so the number of lines must agree; the moved column must then change
    // where they run.
    EXPECT_EQ(lineCount(a.out), lineCount(b.out));
    EXPECT_NE(a.out, b.out);
    // The even grid is the plain matrix's.
    EXPECT_EQ(a.out, runTool({"--data", writeText(folder, "m.txt", "1 2 1\n2 3 2\n"), view,
                              "--no-axes", "--aspect=data", "--colors=16"})
                         .out);
    // The coordinates are in the file: --x and --y would contradict it.
    expectOneErrorLine(runTool({"--data", moved, "--x=0,1"}),
                       "--x: " + moved + " gives every point its own x and y");
    // Refused here too, although these coordinates are the very ones the plain matrix gets: what
    // counts is that the file gives them.
    expectOneErrorLine(runTool({"--data", even, "--y=0,1"}), "--y: ");
}

TEST(RenderDataFormats, RefusesWhatItCannotReadInOneLine) {
    REQUIRE_WRITERS();
    ScratchFolder folder;
    writeFiles(folder);
    struct Case {
        std::string file;
        std::string mention;
    };
    // The explicit length carries the text past its NUL, which stands on the third line and so
    // gives "nul.txt:3" below. Twelve bytes reach as far as the 6.
    std::string nul("1 2\n3 4\n5\0 6\n", 12);
    const Case cases[] = {
        {"bad-1d.npy",
         "bad-1d.npy: a 1-D NumPy array of float64, shape (5,); a surface is a 2-D "
         "array (rows, columns)"},
        {"bad-3d.npy", "bad-3d.npy: a 3-D NumPy array of float64, shape (2, 3, 4)"},
        {"bad-complex.npy", "a NumPy array of type '<c16'"},
        {"bad-records.npy", "a NumPy array of records (a structured type)"},
        {"bad-strings.npy", "a NumPy array of type '<U1'"},
        {"bad-truncated.npy",
         "a truncated NumPy file: the header promises 713 values, the file "
         "ends after 700"},
        {"bad-archive.npz", "a zip archive (numpy.savez?)"},
        {writeText(folder, "wrong-magic.npy", "\x93NUMPI\x01"), "not a NumPy file"},
        {writeText(folder, "nul.txt", nul), "nul.txt:3: a NUL byte: this is not a text file"},
        {writeText(folder, "commas.txt", "0,5 1,5 2,5\n"), "commas.txt:1: decimal commas?"},
        {writeText(folder, "ragged.txt", "0 0 1\n1 0 2\n\n0 1 3\n1 1\n"),
         "ragged.txt:5: 2 values, but the rows above have 3"},
        {writeText(folder, "short.txt", "0 0 1\n1 0 2\n\n0 1 3\n"),
         "short.txt:4: a scan line of 1 points, but the first has 2"},
        {writeText(folder, "sets.txt", "0 0 1\n1 0 2\n\n\n0 1 3\n1 1 4\n"),
         "sets.txt:5: a second data set after two blank lines"},
        {writeText(folder, "header.csv", "a,b\n1,2,3\n"),
         "header.csv:1: a header of 2 names (a, b) over rows of 3 values (line 2)"},
        {writeText(folder, "nbsp.txt", "1 2\n3 4\xC2\xA0\n"),
         "(it holds U+00A0, a no-break space)"},
        {"/dev/zero", "/dev/zero:1: a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mention);
        // writeText has already returned a full path, which must not be joined to the folder a
        // second time.
        const std::string file = c.file[0] == '/' ? c.file : folder.file(c.file);
        const std::string png = folder.file("refused.png");
        expectOneErrorLine(runTool({"--data", file, "--png", png}), c.mention);
        // A refused file must leave no picture behind. The name is shared by all rows, so a
        // picture left by one would also fail the rows after it.
        EXPECT_EQ(access(png.c_str(), F_OK), -1);
    }
    expectOneErrorLine(runTool({"--data", folder.file("matrix.txt"), "--format", "csv"}),
                       "--format: csv is none of matrix, xyz, matrix-xy or npy");
    expectOneErrorLine(runTool({"--format", "npy", "--surface", "x"}),
                       "--format: only with --data");
    // A format given by the user is binding: text that reads well as a matrix is refused when npy
    // is asked for.
    expectOneErrorLine(runTool({"--data", folder.file("matrix.txt"), "--format", "npy"}),
                       "not a NumPy file: it starts with");
}

TEST(RenderDataFormats, EndsEndlessInputWithAClearLine) {
    ScratchFolder folder;
    {
        // The inner block closes the stream, so everything is on disk before the tool reads it.
        std::ofstream out(folder.file("endless.txt"), std::ios::binary);
        const std::string digits(1 << 20, '1');
        // 65 pieces of 1 MiB without a newline make one line that is 1 MiB over the limit.
        for (int i = 0; i < 65; ++i) out << digits;
    }
    expectOneErrorLine(runTool({"--data", "-"}, "", folder.file("endless.txt")),
                       "standard input:1: a line longer than 64 MiB");
    // Endless blank lines end too.
    expectOneErrorLine(
        runCommandLine({"sh", "-c", std::string("yes '' | ") + SURFACES_RENDER + " --data -"}),
        "standard input:200000001: more than 200000000 lines");
}

namespace {
// The start of a .npy file of float64 as numpy.save writes it: magic, version 1, header.
std::string npyStart(long long rows, long long columns) {
    // The header is padded with spaces until the 10 bytes before it, the header and its newline
    // fill a multiple of 64. For 2100 x 2200 the text is 65 characters, so 52 spaces and the
    // newline make 118, and the data starts at byte 128.
    std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (" +
                         std::to_string(rows) + ", " + std::to_string(columns) + "), }";
    while ((10 + header.size() + 1) % 64 != 0) header += ' ';
    header += '\n';
    // The length is given because the last of these 8 bytes is zero and would otherwise be
    // dropped.
    std::string start = std::string("\x93NUMPY\x01\x00", 8);
    // The header length takes two bytes, low byte first. The high byte is fixed at zero, so the
    // header must stay below 256 bytes; here it is 118.
    start += static_cast<char>(header.size());
    start += '\0';
    return start + header;
}
}  // namespace

// A large file is drawn from where it lies, a block of rows at a time; standard input is read
// into memory whole. Both give the same picture.
TEST(RenderDataFormats, DrawsALargeNpyFromItsFileAsFromMemory) {
    ScratchFolder folder;
    const long long rows = 2100, columns = 2200;
    std::string bytes = npyStart(rows, columns);
    for (long long k = 0; k < rows; ++k) {
        for (long long j = 0; j < columns; ++j) {
            // Row 0 and column 0 are all NaN, since their product is 0, and more NaN are scattered
            // inside. The other heights are whole numbers from 0 to 100.
            const double z = (k * j) % 23 == 0 ? std::nan("") : static_cast<double>((k * j) % 101);
            // The doubles are copied as they lie in memory, which fits the '<f8' of the header on
            // a little-endian machine.
            bytes.append(reinterpret_cast<const char*>(&z), sizeof z);
        }
    }
    const std::string path = writeText(folder, "wide.npy", bytes);
    // The last variant sets its own ranges, with y running down from 5 to -5, and its own view, so
    // both ways of reading must place the points alike.
    const std::vector<std::vector<std::string>> variants = {
        {"--colors", "16"}, {"--colors", "256"}, {"--x=-1,1", "--y=5,-5", "--view=40,200,30,80"}};
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.front());
        const std::string fromFile = folder.file("file.png");
        const std::string fromStdin = folder.file("stdin.png");
        // A file streamed from disk is drawn bare (without the frame), as is the one read whole.
        std::vector<std::string> a{"--data", path, "--png", fromFile, "--no-axes", "--aspect=data"};
        std::vector<std::string> b{"--data", "-", "--png", fromStdin, "--no-axes", "--aspect=data"};
        a.insert(a.end(), variant.begin(), variant.end());
        b.insert(b.end(), variant.begin(), variant.end());
        const ToolRun fileRun = runTool(a);
        const ToolRun stdinRun = runTool(b, "", path);
        EXPECT_EQ(fileRun.status, 0) << fileRun.err;
        EXPECT_EQ(stdinRun.status, 0) << stdinRun.err;
        // Two missing or empty pictures would compare equal, so one is checked first.
        EXPECT_FALSE(readFile(fromFile).empty());
        EXPECT_TRUE(readFile(fromFile) == readFile(fromStdin));
    }
}

// A .npy too large to hold as doubles is drawn from its file: a sparse 2 GiB file of 16384 x
// 16384 float64, zero but for its first and last rows, read at flat memory.
TEST(RenderDataFormats, DrawsATwoGigabyteNpyAtFlatMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "268 million points take minutes under the address sanitizer; the release "
                    "build's run checks them";
#endif
    ScratchFolder folder;
    const long long side = 16384;
    const std::string start = npyStart(side, side);
    const std::string path = folder.file("large.npy");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::vector<double> row(static_cast<size_t>(side));
    // Heights repeat from 0 to 99 along the row; this one buffer serves as both the first and the
    // last row.
    for (size_t j = 0; j < row.size(); ++j) row[j] = static_cast<double>(j % 100);
    const auto rowBytes = static_cast<ssize_t>(row.size() * sizeof(double));
    ASSERT_EQ(write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    ASSERT_EQ(write(fd, row.data(), static_cast<size_t>(rowBytes)), rowBytes);
    // The last row starts after the header and 16383 rows of 131072 bytes, at byte 2147352704.
    // Writing there gives the file its full size, and the gap reads as zeros without taking up
    // disk space.
    const off_t last = static_cast<off_t>(start.size()) + (side - 1) * rowBytes;
    ASSERT_EQ(pwrite(fd, row.data(), static_cast<size_t>(rowBytes), last), rowBytes);
    close(fd);

    const std::string png = folder.file("large.png");
    const ToolRun run = runTool({"--data", path, "--png", png, "--size", "320x240"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(readFile(png).empty());
    // RUSAGE_CHILDREN covers the child processes already waited for, so it must be read after the
    // run. ru_maxrss is the peak of the largest child and not a sum, and children started earlier
    // by the same test process count as well.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    // Kilobytes: the heights alone would take 2 GiB.
    EXPECT_LT(usage.ru_maxrss, 128 * 1024);
}
