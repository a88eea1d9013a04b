// Choosing the format of a data file and handing it to its reader.
#include "surface/data_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plot/thread_pool.h"
#include "surface/npy_file.h"
#include "surface/text_matrix.h"
#include "surface/text_table.h"
#include "surface/xyz_points.h"
#include "text/quote.h"

// Opens a data file or takes standard input, picks a reader by the requested format or by the
// first bytes, and fills one DataGrid. Those bytes are already consumed from the stream, so they
// travel to the reader as a prefix. NumPy arrays are loaded as doubles or left in their file with
// only the size recorded; text is first split into a table, then taken as points, a coordinate
// matrix or a plain matrix. A grid with its own coordinates passes through useEvenCoordinates
// last.
const char* const kDataFormatNames = "matrix, xyz, matrix-xy or npy";

namespace {
struct FormatName {
    const char* name;
    DataFormat format;
};
constexpr FormatName kFormats[] = {{"matrix", DataFormat::matrix},
                                   {"xyz", DataFormat::points},
                                   {"matrix-xy", DataFormat::coordinateMatrix},
                                   {"npy", DataFormat::npy}};

// 4194304 values, 32 MiB as doubles; an array of exactly this many is still loaded.
constexpr long long kStreamedValues = 1 << 22;
// A file worth reading on several threads.
constexpr long long kPoolWorthBytes = 1 << 20;

// Weights the two ends by their distance in steps: from 0 to 10 with 5 points, index 1 gives (0 *
// 3 + 10 * 1) / 4 = 2.5. A single point would divide by zero, hence the early return. The result
// is compared bit for bit, so even an algebraically equal rearrangement can change which grids
// count as even.
double evenCoordinate(double first, double last, int index, int count) {
    if (count < 2) return first;
    return (first * (count - 1 - index) + last * index) / (count - 1);
}

// Compares representations, not values: 0.0 and -0.0 differ here, while two NaNs with the same
// bits are equal.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool readNpy(std::FILE* stream, const std::string& prefix, const std::string& path,
             const std::string& name, const DataReadOptions& options, DataGrid& grid,
             std::string& error) {
    NpyHeader header;
    if (!readNpyHeader(stream, prefix, name, header, error)) return false;
    const long long count = header.rows * header.columns;
    struct stat st {};
    // Standard input is excluded even when redirected from a regular file, because NpyFile::open
    // below works from a path and "-" names none.
    const bool regular = path != "-" && fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
    // The matrix counts its columns and rows in int; without this check the casts below could
    // change the size.
    const bool fits = header.rows <= INT32_MAX && header.columns <= INT32_MAX;
    HeightMatrix& m = grid.matrix;
    // Held as doubles a value takes eight bytes: a large array is drawn from its file where it
    // can be, row by row where it lies.
    if (options.allowStreaming && regular && !header.fortranOrder && fits &&
        count > kStreamedValues) {
        grid.streamed = NpyFile::open(path, header, name, error);
        if (!grid.streamed) return false;
        m.columns = static_cast<int>(header.columns);
        m.rows = static_cast<int>(header.rows);
        // Column and row numbers serve as coordinates: 3000 columns run from 0 to 2999.
        m.xFirst = 0.0;
        m.xLast = m.columns - 1.0;
        m.yFirst = 0.0;
        m.yLast = m.rows - 1.0;
        return true;
    }
    // Arrays above the streaming threshold also arrive here when they cannot be streamed, and are
    // still loaded whole up to kMaxHeights. The hint names the first condition that ruled
    // streaming out.
    if (count > kMaxHeights || !fits) {
        const char* hint = !options.allowStreaming ? ""
                           : header.fortranOrder
                               ? " (a larger one is drawn from its file in C order: "
                                 "numpy.ascontiguousarray)"
                           : !regular ? " (a larger one is drawn from a file, not from a stream)"
                                      : "";
        error = name + ": a NumPy array of " + std::to_string(header.rows) + " x " +
                std::to_string(header.columns) + " values, more than " +
                std::to_string(kMaxHeights) + " to hold" + hint;
        return false;
    }
    return readNpyHeights(stream, header, name, m, error);
}

bool readText(std::FILE* stream, const std::string& prefix, const std::string& name,
              DataFormat format, DataGrid& grid, std::string& error) {
    TextTable table;
    if (!readTextTable(stream, prefix, name, table, error)) return false;
    grid.note = table.note;
    const bool guessed = format == DataFormat::guess;
    if (guessed) {
        const bool blocks = !table.blockStarts.empty() || table.gnuplotTypes;
        format = table.columns == 3 && blocks ? DataFormat::points : DataFormat::matrix;
        // This note replaces the one taken from the table.
        if (table.columns == 3 && !blocks) {
            grid.note = name + ": three columns without blank lines, read as a matrix of " +
                        std::to_string(table.rows) +
                        " rows; for x y z points give --format xyz (or a blank line after each "
                        "scan line)";
        }
    }
    switch (format) {
        case DataFormat::points:
            if (!tableAsPoints(table, name, grid, error)) {
                // Added only after a guess; when points were asked for, the error stands as
                // tableAsPoints wrote it.
                if (guessed) error += "; for a matrix of heights give --format matrix";
                return false;
            }
            return true;
        case DataFormat::coordinateMatrix:
            return tableAsCoordinateMatrix(table, name, grid, error);
        // By now a guess has been resolved and npy has gone to readNpy, so only matrix is left.
        default:
            tableAsMatrix(table, grid);
            return true;
    }
}
}  // namespace

bool parseDataFormat(std::string_view text, DataFormat& format) {
    for (const auto& f : kFormats) {
        if (text == f.name) {
            format = f.format;
            return true;
        }
    }
    return false;
}

std::string dataFileName(const std::string& path) {
    return path == "-" ? "standard input" : shellQuote(path);
}

bool readDataFile(const std::string& path, const DataReadOptions& options, DataGrid& grid,
                  std::string& error) {
    // Clears the grid before anything can fail, so earlier contents are lost even when false is
    // returned.
    grid = DataGrid{};
    const bool fromStdin = path == "-";
    const std::string name = dataFileName(path);
    std::FILE* stream = fromStdin ? stdin : std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    // Closes the file on every return below, but leaves standard input open, as it was not opened
    // here.
    struct Closer {
        std::FILE* stream;
        bool own;
        ~Closer() {
            if (own) std::fclose(stream);
        }
    } closer{stream, !fromStdin};

    // The shared worker threads start one after another at their first job. Started here, they
    // come up while the first bytes are read, instead of amid the page faults of a large file's
    // reading, which slow each start several times over.
    struct stat status {};
    if (fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size >= kPoolWorthBytes) {
        const int threads = threadCount(0);
        parallelFor(static_cast<size_t>(threads), threads, [](size_t) {});
    }

    // The first bytes decide, and are handed on: NumPy's magic starts with 0x93, which no text
    // starts with; a zip archive (numpy.savez) with "PK", 3, 4.
    std::string prefix(4, '\0');
    // A file under four bytes gives a shorter prefix, possibly empty, which is why the test below
    // checks for empty before looking at the first byte.
    prefix.resize(std::fread(prefix.data(), 1, 4, stream));
    DataFormat format = options.format;
    // With a format given, neither signature is looked at and the content goes straight to the
    // reader asked for.
    if (format == DataFormat::guess) {
        if (!prefix.empty() && static_cast<unsigned char>(prefix[0]) == 0x93) {
            format = DataFormat::npy;
        } else if (prefix == std::string("PK\x03\x04", 4)) {
            error = name +
                    ": a zip archive (numpy.savez?); save one 2-D array with numpy.save "
                    "as a .npy file";
            return false;
        }
    }
    bool read = false;
    if (format == DataFormat::npy) {
        read = readNpy(stream, prefix, path, name, options, grid, error);
    } else {
        read = readText(stream, prefix, name, format, grid, error);
    }
    if (!read) return false;
    if (grid.coordinatesGiven) useEvenCoordinates(grid);
    return true;
}

// Needs vertexX and vertexY filled row by row, one entry a vertex, with at least one row and
// column. The last x is taken from the end of the first row and the last y from the start of the
// last row: with 4 columns and 3 rows, entries 3 and 8.
void useEvenCoordinates(DataGrid& grid) {
    HeightMatrix& m = grid.matrix;
    const int c = m.columns;
    const int r = m.rows;
    const double x0 = grid.matrix.vertexX.front();
    const double x1 = grid.matrix.vertexX[static_cast<size_t>(c - 1)];
    const double y0 = grid.matrix.vertexY.front();
    const double y1 = grid.matrix.vertexY[static_cast<size_t>(r - 1) * static_cast<size_t>(c)];
    for (int k = 0; k < r; ++k) {
        const double y = evenCoordinate(y0, y1, k, r);
        for (int j = 0; j < c; ++j) {
            const size_t i =
                static_cast<size_t>(k) * static_cast<size_t>(c) + static_cast<size_t>(j);
            // One differing bit keeps all the vertices as they are: x at 0, 1 and 2.5 fails at
            // column 1, where even spacing gives 1.25.
            if (!sameBits(grid.matrix.vertexX[i], evenCoordinate(x0, x1, j, c)) ||
                !sameBits(grid.matrix.vertexY[i], y)) {
                return;
            }
        }
    }
    m.xFirst = x0;
    m.xLast = x1;
    m.yFirst = y0;
    m.yLast = y1;
    grid.matrix.vertexX = {};
    grid.matrix.vertexY = {};
}
