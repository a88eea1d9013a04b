// The .npy reader: the header's Python dictionary read by hand (its layout is fixed by NumPy's
// format description), the data converted block by block or mapped.
#include "surface/npy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "plot/thread_pool.h"
#include "surface/prefault.h"
#include "text/quote.h"

namespace {
// The array also holds a terminating zero, so comparisons pass kMagicSize instead of relying on
// its size.
constexpr char kMagic[] = "\x93NUMPY";
constexpr size_t kMagicSize = 6;
// Checked before the header's room is allocated: a length field of four bytes could otherwise ask
// for almost 4 GiB.
constexpr size_t kMaxHeaderBytes = 1 << 20;

// The value after 'key': in the dictionary, with blanks before it skipped; empty when missing.
std::string_view valueOf(std::string_view dict, std::string_view key) {
    // The quotes are part of the search, so a key is not found inside a longer word.
    const std::string quoted = "'" + std::string(key) + "'";
    size_t at = dict.find(quoted);
    if (at == std::string_view::npos) return {};
    at = dict.find(':', at + quoted.size());
    if (at == std::string_view::npos) return {};
    ++at;
    while (at < dict.size() && dict[at] == ' ') ++at;
    // The view runs on to the dictionary's end, not just to the value's: callers look at its
    // beginning or stop at their own closing sign.
    return dict.substr(at);
}

// For messages: 'f' with 4 bytes gives "float32". Any kind but 'f' and 'i' comes out as unsigned,
// so the kind must have been checked.
std::string describeType(char kind, int size) {
    const char* base = kind == 'f' ? "float" : kind == 'i' ? "int" : "uint";
    return std::string(base) + std::to_string(size * 8);
}

// Takes a Python tuple: "(3, 4)" gives 3 and 4, "(5,)" gives 5, and "()" succeeds with no
// dimensions. Blanks and commas are skipped alike.
bool parseShape(std::string_view text, std::vector<long long>& shape) {
    if (text.empty() || text[0] != '(') return false;
    size_t i = 1;
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
        if (i < text.size() && text[i] == ')') return true;
        long long n = 0;
        size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Tested before the multiplication: up to this bound n * 10 + 9 still fits, so the sum
            // cannot overflow.
            if (n > (std::numeric_limits<long long>::max() - 9) / 10) return false;
            n = n * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        // A minus sign, a letter and a text that ends without its ')' all stop here, which also
        // keeps the loop from running forever.
        if (digits == 0) return false;
        while (i < text.size() && text[i] == 'L') ++i;  // Python 2's long integers
        shape.push_back(n);
    }
}

// Written as Python writes a tuple, with the comma that a single dimension needs: "(3, 4)" but
// "(5,)".
std::string describeShape(const std::vector<long long>& shape) {
    std::string out = "(";
    for (size_t i = 0; i < shape.size(); ++i) {
        out += std::to_string(shape[i]) + (i + 1 < shape.size() || shape.size() == 1 ? "," : "");
        if (i + 1 < shape.size()) out += " ";
    }
    return out + ")";
}

// The item is copied byte by byte or with memcpy because `p` need not be aligned for T. With
// `swap` the bytes are reversed: the big-endian int16 01 00 becomes 00 01, which a little-endian
// machine reads as 256.
template <typename T>
T loadItem(const unsigned char* p, bool swap) {
    unsigned char bytes[sizeof(T)];
    if (swap) {
        for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = p[sizeof(T) - 1 - i];
    } else {
        std::memcpy(bytes, p, sizeof(T));
    }
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <typename T>
void convertAll(const unsigned char* bytes, size_t count, bool swap, double* out) {
    for (size_t i = 0; i < count; ++i) {
        const double v = static_cast<double>(loadItem<T>(bytes + i * sizeof(T), swap));
        // Infinities become NaN too, so that a hole has one form in the heights. 64-bit integers
        // beyond 2^53 may already have been rounded by the conversion to double.
        out[i] = std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
    }
}

bool readFully(std::FILE* stream, void* to, size_t size) {
    return std::fread(to, 1, size, stream) == size;
}

// pread takes its own offset and leaves the descriptor's position alone, so threads can share `fd`
// and the stream stays where it was. A short read goes on with the rest; the file's end before
// `size` bytes is a failure.
bool readAt(int fd, unsigned char* to, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = pread(fd, to, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

// The heights of a C-order array in a regular file that holds them all, read and converted in
// blocks on every thread, the heights' pages mapped on every thread first: one thread alone takes
// several times as long over the copies and the first touches. False, with the stream where it
// was, for anything else.
bool readNpyHeightsInParallel(std::FILE* stream, const NpyHeader& header, size_t count,
                              std::vector<double>& heights) {
    // Small enough for each task to hold its block on its own stack.
    constexpr size_t kBlockBytes = size_t{64} << 10;
    const int threads = threadCount(0);
    const int fd = fileno(stream);
    struct stat status {};
    // Column-major arrays are left to the serial loop: their items scatter over all the rows
    // instead of filling one stretch of the heights.
    if (header.fortranOrder || threads < 2 || fd < 0 || fstat(fd, &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        return false;
    }
    // The stream's own position, which allows for bytes it has buffered ahead; the descriptor's
    // offset may lie further on.
    const off_t start = ftello(stream);
    const auto itemSize = static_cast<size_t>(header.itemSize);
    // Dividing the bytes that remain, instead of multiplying the count, keeps the test free of
    // overflow.
    if (start < 0 || status.st_size < start ||
        static_cast<size_t>(status.st_size - start) / itemSize < count) {
        return false;
    }
    // Emptied first, so that reserve() has no old heights to copy when it allocates. The pages are
    // prefaulted before resize() writes its zeros on this one thread.
    heights.clear();
    heights.reserve(count);
    prefaultRoom(heights, threads);
    heights.resize(count);
    const size_t perBlock = kBlockBytes / itemSize;
    std::atomic<bool> failed{false};
    // The number of blocks is rounded up: float64 items go 8192 to a block, so 20000 of them take
    // three blocks, the last with 3616. Blocks write separate stretches of the heights and need no
    // lock.
    parallelFor((count + perBlock - 1) / perBlock, threads, [&](size_t block) {
        unsigned char bytes[kBlockBytes];
        const size_t first = block * perBlock;
        const size_t n = std::min(perBlock, count - first);
        // After one failure the blocks still to come do nothing. The flag only saves work there,
        // so a relaxed load is enough.
        if (failed.load(std::memory_order_relaxed) ||
            !readAt(fd, bytes, n * itemSize, start + static_cast<off_t>(first * itemSize))) {
            failed = true;
            return;
        }
        convertNpyItems(header, bytes, n, heights.data() + first);
    });
    // On failure the heights may be partly filled; the caller writes them all again from the
    // stream.
    return !failed;
}
}  // namespace

// Checks the magic, the version, the length and then the dictionary's entries, each step relying
// on the one before. On success the stream stands at the first data byte, provided the prefix did
// not reach past the header: bytes beyond it are dropped here. On failure `header` may be partly
// set.
bool readNpyHeader(std::FILE* stream, const std::string& prefix, const std::string& name,
                   NpyHeader& header, std::string& error) {
    std::string start = prefix;
    // Ten bytes hold the magic, two version bytes and the first two bytes of the length, which is
    // the whole fixed part in version 1.
    if (start.size() < kMagicSize + 4) {
        const size_t want = kMagicSize + 4 - start.size();
        std::string more(want, '\0');
        more.resize(std::fread(more.data(), 1, want, stream));
        start += more;
    }
    // Comes before the test for a short file, so that a tiny file of another kind is called no
    // NumPy file and not a truncated one.
    if (start.compare(0, kMagicSize, kMagic, kMagicSize) != 0) {
        error = name + ": not a NumPy file: it starts with " + shellQuote(start.substr(0, 6)) +
                " where a .npy file starts with " + shellQuote(std::string(kMagic, kMagicSize));
        return false;
    }
    if (start.size() < kMagicSize + 4) {
        error = name + ": a truncated NumPy file (it ends inside the header)";
        return false;
    }
    const int major = static_cast<unsigned char>(start[6]);
    if (major < 1 || major > 3) {
        error = name + ": NumPy format version " + std::to_string(major) +
                " (versions 1 to 3 are read)";
        return false;
    }
    // Through unsigned char, as a plain char of 0x80 or more may be negative; as size_t, so that
    // the shift by 24 below cannot overflow an int.
    const auto byte = [&](size_t i) {
        return static_cast<size_t>(static_cast<unsigned char>(start[i]));
    };
    size_t headerLength = 0;
    size_t fixed = 10;
    if (major == 1) {
        // Little-endian on every machine: the bytes 76 00 (hexadecimal) give 118, and the data
        // then starts at 10 + 118 = 128.
        headerLength = byte(8) | (byte(9) << 8);
    } else {
        // Versions 2 and 3 have a length of four bytes, so two more are needed unless the prefix
        // already held them.
        if (start.size() < 12) {
            start.resize(12);
            if (!readFully(stream, &start[10], 2)) {
                error = name + ": a truncated NumPy file (it ends inside the header)";
                return false;
            }
        }
        headerLength = byte(8) | (byte(9) << 8) | (byte(10) << 16) | (byte(11) << 24);
        fixed = 12;
    }
    if (headerLength > kMaxHeaderBytes) {
        error = name + ": a NumPy header of " + std::to_string(headerLength) + " bytes";
        return false;
    }
    std::string dict = start.substr(fixed);
    // The prefix may have held part of the dictionary; only the remainder is taken from the
    // stream.
    if (dict.size() < headerLength) {
        const size_t have = dict.size();
        dict.resize(headerLength);
        if (!readFully(stream, &dict[have], headerLength - have)) {
            error = name + ": a truncated NumPy file (it ends inside the header)";
            return false;
        }
    }
    dict.resize(headerLength);
    header.dataOffset = fixed + headerLength;

    // valueOf() returns views into `dict`, which must not change from here on. A structured type's
    // descr is a list and so does not begin with a quote; a missing descr ends in the same
    // message.
    const std::string_view descr = valueOf(dict, "descr");
    if (descr.empty() || descr[0] != '\'') {
        error = name +
                ": a NumPy array of records (a structured type); save one field as its own "
                "2-D array";
        return false;
    }
    const size_t close = descr.find('\'', 1);
    // For '<f8' in quotes, the closing quote is at 4 and the type is the three characters between.
    // Without a closing quote the type is empty and is refused below as unknown.
    const std::string type(descr.substr(1, close == std::string_view::npos ? 0 : close - 1));
    bool known =
        type.size() >= 3 && (type[0] == '<' || type[0] == '>' || type[0] == '|' || type[0] == '=');
    int size = 0;
    if (known) {
        header.kind = type[1];
        const std::string digits = type.substr(2);
        // The whole of the digits must match, so "16" gives 0 and is refused and not taken for a
        // 1.
        size = digits == "1" ? 1 : digits == "2" ? 2 : digits == "4" ? 4 : digits == "8" ? 8 : 0;
        // Integers may have any of the four sizes, floats only 4 or 8 bytes: half precision passes
        // the size test but is refused here. convertNpyItems() relies on this.
        known = size != 0 && ((header.kind == 'f' && (size == 4 || size == 8)) ||
                              header.kind == 'i' || header.kind == 'u');
    }
    if (!known) {
        error = name + ": a NumPy array of type " + shellQuote(type) +
                "; float64, float32 and integer arrays are read (convert with astype)";
        return false;
    }
    header.itemSize = size;
    // Items marked '|' have no byte order; for a single byte, swapping changes nothing.
    header.bigEndian = type[0] == '>';

    const std::string_view order = valueOf(dict, "fortran_order");
    // Only the beginning is compared, because the view goes on with the rest of the dictionary.
    if (order.rfind("True", 0) != 0 && order.rfind("False", 0) != 0) {
        error = name + ": a NumPy header without its fortran_order";
        return false;
    }
    header.fortranOrder = order.rfind("True", 0) == 0;

    std::vector<long long> shape;
    if (!parseShape(valueOf(dict, "shape"), shape)) {
        error = name + ": a NumPy header whose shape cannot be read: " + shellQuote(dict);
        return false;
    }
    if (shape.size() != 2) {
        error = name + ": a " + std::to_string(shape.size()) + "-D NumPy array of " +
                describeType(header.kind, size) + ", shape " + describeShape(shape) +
                "; a surface is a 2-D array (rows, columns)";
        return false;
    }
    header.rows = shape[0];
    header.columns = shape[1];
    // The sizes are known to be positive before the division. It bounds rows * columns by 2^40
    // without computing a product that could overflow: 2^20 by 2^20 passes, one row more does not.
    if (header.rows < 1 || header.columns < 1 || header.rows > (1LL << 40) / header.columns) {
        error = name + ": a NumPy array of shape " + describeShape(shape) + " holds no surface";
        return false;
    }
    return true;
}

// Picks the item type once per call, so the loop in convertAll() has no choice to make per item.
// The default cases take whatever is left, so the header must have passed readNpyHeader().
void convertNpyItems(const NpyHeader& header, const unsigned char* bytes, size_t count,
                     double* out) {
    // Swapped only when the file's order differs from the machine's: a big-endian file on a
    // little-endian machine, or the reverse.
    const bool swap = header.bigEndian != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
    switch (header.kind) {
        case 'f':
            if (header.itemSize == 8) return convertAll<double>(bytes, count, swap, out);
            return convertAll<float>(bytes, count, swap, out);
        case 'i':
            switch (header.itemSize) {
                case 1:
                    return convertAll<int8_t>(bytes, count, swap, out);
                case 2:
                    return convertAll<int16_t>(bytes, count, swap, out);
                case 4:
                    return convertAll<int32_t>(bytes, count, swap, out);
                default:
                    return convertAll<int64_t>(bytes, count, swap, out);
            }
        default:
            switch (header.itemSize) {
                case 1:
                    return convertAll<uint8_t>(bytes, count, swap, out);
                case 2:
                    return convertAll<uint16_t>(bytes, count, swap, out);
                case 4:
                    return convertAll<uint32_t>(bytes, count, swap, out);
                default:
                    return convertAll<uint64_t>(bytes, count, swap, out);
            }
    }
}

// Expects the stream at the first data byte, where readNpyHeader() leaves it. The parallel reader
// is tried first; pipes, column-major arrays, short files and single-threaded runs go through the
// loop below.
bool readNpyHeights(std::FILE* stream, const NpyHeader& header, const std::string& name,
                    HeightMatrix& matrix, std::string& error) {
    const auto rows = static_cast<size_t>(header.rows);
    const auto columns = static_cast<size_t>(header.columns);
    const size_t count = rows * columns;
    matrix.columns = static_cast<int>(columns);
    matrix.rows = static_cast<int>(rows);
    matrix.xFirst = 0.0;
    // The coordinates are the indices themselves: five columns run from x = 0 to x = 4.
    matrix.xLast = matrix.columns - 1.0;
    matrix.yFirst = 0.0;
    matrix.yLast = matrix.rows - 1.0;
    // False covers both a file it does not take and a read that failed midway. The stream has not
    // moved in either case, so the loop can start at item 0.
    if (readNpyHeightsInParallel(stream, header, count, matrix.heights)) return true;
    matrix.heights.resize(count);
    std::vector<double> converted;
    std::vector<unsigned char> block(size_t{1} << 20);
    // A block of 1 MiB divides evenly by every item size allowed, so no item is split between two
    // reads.
    const size_t perBlock = block.size() / static_cast<size_t>(header.itemSize);
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(perBlock, count - done);
        // fread counts whole items, so one cut off at the file's end is not among those the
        // message reports.
        const size_t got =
            std::fread(block.data(), static_cast<size_t>(header.itemSize), n, stream);
        if (got < n) {
            error = name + ": a truncated NumPy file: the header promises " +
                    std::to_string(count) + " values, the file ends after " +
                    std::to_string(done + got);
            return false;
        }
        if (!header.fortranOrder) {
            convertNpyItems(header, block.data(), n, matrix.heights.data() + done);
        } else {
            // Column after column: item i of the file is row i % rows of column i / rows.
            converted.resize(n);
            convertNpyItems(header, block.data(), n, converted.data());
            for (size_t i = 0; i < n; ++i) {
                const size_t at = done + i;
                // With 3 rows and 4 columns, item 7 is row 1 of column 2 and goes to index 1 * 4 +
                // 2 = 6. The index counts from the array's start, so a column may run across two
                // blocks.
                matrix.heights[(at % rows) * columns + at / rows] = converted[i];
            }
        }
        done += n;
    }
    return true;
}

// For reading rows on demand instead of converting the whole array. The result is null with
// `error` set on failure; the mapping lives as long as the last shared pointer to the file.
std::shared_ptr<const NpyFile> NpyFile::open(const std::string& path, const NpyHeader& header,
                                             const std::string& name, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = name + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // Counted from the file's start, header included. The header's limit of 2^40 items keeps the
    // product within a 64-bit size_t.
    const size_t need = header.dataOffset + static_cast<size_t>(header.rows) *
                                                static_cast<size_t>(header.columns) *
                                                static_cast<size_t>(header.itemSize);
    // Checked before mapping, because touching mapped pages beyond the file's end raises SIGBUS.
    if (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < need) {
        error = name + ": a truncated NumPy file: the header promises " + std::to_string(need) +
                " bytes, the file holds " + std::to_string(st.st_size);
        ::close(fd);
        return nullptr;
    }
    // Mapped from offset 0, so positions in it are file offsets and dataOffset is added on each
    // access. The mapping outlasts the descriptor, which can be closed at once.
    auto map = std::make_unique<const MappedFile>(fd, 0, need, name);
    ::close(fd);
    // Besides a refusal by mmap, this covers a mapping given up because no guard slot was free;
    // MappedFile sets errno to EMFILE then.
    if (!map->mapped()) {
        error = name + ": " + std::strerror(errno);
        return nullptr;
    }
    std::shared_ptr<NpyFile> file(new NpyFile());
    file->header_ = header;
    file->map_ = std::move(map);
    return file;
}

// Converts columns [begin, end) of one row into out[0] onwards. The bounds are not checked, so
// they must lie within the header's shape.
void NpyFile::readRow(long long row, size_t begin, size_t end, double* out) const {
    const auto size = static_cast<size_t>(header_.itemSize);
    const auto columns = static_cast<size_t>(header_.columns);
    const unsigned char* data = map_->data() + header_.dataOffset;
    if (!header_.fortranOrder) {
        // A row's items lie side by side and are converted in one call: with 4 columns, row 1 from
        // column 2 starts at item 6.
        convertNpyItems(header_, data + (static_cast<size_t>(row) * columns + begin) * size,
                        end - begin, out);
        return;
    }
    const auto rows = static_cast<size_t>(header_.rows);
    // In column-major order neighbours in a row stand a whole column apart, so each needs a call
    // of its own: with 3 rows, row 1 of column 2 is item 2 * 3 + 1 = 7.
    for (size_t j = begin; j < end; ++j) {
        convertNpyItems(header_, data + (j * rows + static_cast<size_t>(row)) * size, 1,
                        out + (j - begin));
    }
}

// Takes rows `first` to `last`, both included. In column-major order a row is spread over the
// whole array and has no stretch of its own to give back.
void NpyFile::release(long long first, long long last) const {
    if (header_.fortranOrder || first > last) return;
    const auto rowBytes = static_cast<size_t>(header_.columns * header_.itemSize);
    // Pages shared with a neighbouring row stay, as MappedFile::release() rounds inwards. A row
    // read again later is brought back from the file.
    map_->release(header_.dataOffset + static_cast<size_t>(first) * rowBytes,
                  header_.dataOffset + static_cast<size_t>(last + 1) * rowBytes);
}
