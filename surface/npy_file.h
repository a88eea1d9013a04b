// NumPy's .npy files of two-dimensional arrays: the header, and the numbers read as doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "plot/engine.h"
#include "surface/mapped_file.h"

// What the header says: a 2-D array of floats or integers in either byte order and layout.
struct NpyHeader {
    char kind = 'f';  // 'f' floating point, 'i' signed, 'u' unsigned integer
    int itemSize = 8;
    bool bigEndian = false;
    bool fortranOrder = false;  // column after column instead of row after row
    long long rows = 0;         // the first axis: one row of the mesh each
    long long columns = 0;
    size_t dataOffset = 0;  // from the start of the file
};

// Reads the header from the stream, whose first `prefix` bytes were already read. False with one
// line in `error` that says what was found when it is no .npy file or an array other than a 2-D
// one of float64, float32 or integers.
bool readNpyHeader(std::FILE* stream, const std::string& prefix, const std::string& name,
                   NpyHeader& header, std::string& error);

// Converts `count` items of the header's type at `bytes` into doubles.
void convertNpyItems(const NpyHeader& header, const unsigned char* bytes, size_t count,
                     double* out);

// Reads the array after the header into the matrix's heights, a block at a time (so memory holds
// only the heights); NaN and infinities are holes. False when the stream ends early.
bool readNpyHeights(std::FILE* stream, const NpyHeader& header, const std::string& name,
                    HeightMatrix& matrix, std::string& error);

// A .npy file mapped into memory, its rows read as doubles where they lie: for arrays too large
// to hold as doubles. Rows that were read are given back to the system as the plot moves on. A
// file cut short while it is drawn ends the process with a message (surface/mapped_file.h).
class NpyFile {
public:
    static std::shared_ptr<const NpyFile> open(const std::string& path, const NpyHeader& header,
                                               const std::string& name, std::string& error);
    NpyFile(const NpyFile&) = delete;
    NpyFile& operator=(const NpyFile&) = delete;

    const NpyHeader& header() const { return header_; }
    // Columns begin to end - 1 of a row, as doubles (holes NaN). Safe from several threads.
    void readRow(long long row, size_t begin, size_t end, double* out) const;
    // Gives back to the system the memory of rows first to last, read and not needed again.
    void release(long long first, long long last) const;

private:
    NpyFile() = default;
    NpyHeader header_;
    std::unique_ptr<const MappedFile> map_;
};
