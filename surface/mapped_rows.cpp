// The mapped rows: pieces that begin at their first line start, scanned for the blank lines
// between rows and for what only the line reader may answer, then parsed into the places that
// the pieces' row counts give them.
#include "surface/mapped_rows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "plot/thread_pool.h"
#include "surface/mapped_file.h"
#include "surface/prefault.h"

namespace {
constexpr size_t kPieceBytes = size_t{512} << 10;
// Less text than this is read line by line: too few pieces to share out.
constexpr size_t kLeastBytes = size_t{1} << 20;

// The text after the lines already read; its line ends are the line reader's: LF, CR LF, CR.
struct Text {
    const char* data;
    size_t size;

    // Where the content of the line that starts at `s` ends: at its first CR or LF.
    size_t contentEnd(size_t s) const {
        const auto* lf = static_cast<const char*>(std::memchr(data + s, '\n', size - s));
        const size_t span = lf != nullptr ? static_cast<size_t>(lf - data) : size;
        const auto* cr = static_cast<const char*>(std::memchr(data + s, '\r', span - s));
        return cr != nullptr ? static_cast<size_t>(cr - data) : span;
    }
    // Where the line after a content that ends at `e` starts.
    size_t nextStart(size_t e) const {
        if (e == size) return size;
        return data[e] == '\r' && e + 1 < size && data[e + 1] == '\n' ? e + 2 : e + 1;
    }
    // The first line start at or after `at` (the end of the text when there is none).
    size_t lineStartFrom(size_t at) const {
        if (at == 0) return 0;
        if (at >= size) return size;
        return nextStart(contentEnd(at - 1));
    }
};

enum class LineKind { blank, comment, row };

LineKind kindOf(std::string_view line, std::string_view& content) {
    content = line;
    if (!isBlankLine(content)) return LineKind::row;
    // A line that holds only a comment neither splits nor joins blocks.
    return content.size() == line.size() ? LineKind::blank : LineKind::comment;
}

// A row found by the scan, kept for the parse where its piece has few: long lines are not
// searched again for their ends and comments.
struct RowSpan {
    const char* content;
    size_t length;
    long long line;  // in the piece, from 1
};
constexpr size_t kMostKeptRows = 2048;

// The lines that start in [begin, end) of one window.
struct Piece {
    size_t begin = 0;
    size_t end = 0;
    long long lines = 0;
    long long rows = 0;
    int leadingBlanks = 0;               // blank lines before its first row, 2 standing for more
    int trailingBlanks = 0;              // after its last row, or in all of it when it has none
    std::vector<long long> blockStarts;  // its rows after one blank line, its first row aside
    std::vector<RowSpan> spans;          // its rows, unless there are more than kMostKeptRows
    bool clean = true;                   // nothing in it for the line reader to refuse
    long long firstRow = 0;              // in the table
    long long lineBefore = 0;            // the file's number of the line before its first
};

void scan(const Text& text, Piece& piece) {
    if (std::memchr(text.data + piece.begin, '\0', piece.end - piece.begin) != nullptr) {
        piece.clean = false;
        return;
    }
    int run = 0;
    for (size_t s = piece.begin; s < piece.end;) {
        const size_t e = text.contentEnd(s);
        // The reader's bound, a byte to spare for a CR at the end of its buffer.
        if (e - s >= kMaxLineBytes) {
            piece.clean = false;
            return;
        }
        ++piece.lines;
        std::string_view content;
        switch (kindOf(std::string_view(text.data + s, e - s), content)) {
            case LineKind::blank:
                run = std::min(run + 1, 2);
                break;
            case LineKind::comment:
                break;
            case LineKind::row:
                if (piece.rows == 0) {
                    piece.leadingBlanks = run;
                } else if (run > 1) {
                    piece.clean = false;  // a second data set: the reader says where
                    return;
                } else if (run == 1) {
                    piece.blockStarts.push_back(piece.rows);
                }
                run = 0;
                ++piece.rows;
                if (piece.spans.size() < kMostKeptRows) {
                    piece.spans.push_back({content.data(), content.size(), piece.lines});
                }
                break;
        }
        s = text.nextStart(e);
    }
    piece.trailingBlanks = run;
}

bool parse(const Text& text, const Piece& piece, const RowShape& shape, size_t columns,
           TextTable& table, const std::atomic<bool>& failed) {
    std::vector<std::string_view> fields;
    std::string scratch;
    std::string reason;
    auto row = static_cast<size_t>(piece.firstRow);
    const auto read = [&](std::string_view content, long long line) {
        if (failed.load(std::memory_order_relaxed) ||
            !parseRow(content, shape, table.values.data() + row * columns, fields, scratch,
                      reason)) {
            return false;
        }
        table.lineOfRow[row++] = line;
        return true;
    };
    if (piece.rows <= static_cast<long long>(kMostKeptRows)) {
        for (const RowSpan& span : piece.spans) {
            if (!read({span.content, span.length}, piece.lineBefore + span.line)) return false;
        }
        return true;
    }
    long long line = piece.lineBefore;
    for (size_t s = piece.begin; s < piece.end;) {
        const size_t e = text.contentEnd(s);
        ++line;
        std::string_view content;
        if (kindOf(std::string_view(text.data + s, e - s), content) == LineKind::row &&
            !read(content, line)) {
            return false;
        }
        s = text.nextStart(e);
    }
    return true;
}

}  // namespace

bool readMappedRows(std::FILE* stream, const LineReader& reader, const RowShape& shape,
                    int blankRun, TextTable& table, size_t windowBytes) {
    const int threads = threadCount(0);
    windowBytes = std::max(windowBytes, kPieceBytes);
    const int fd = fileno(stream);
    struct stat status {};
    if (threads < 2 || fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    const off_t position = ftello(stream);
    if (position < 0 || static_cast<unsigned long long>(position) < reader.unreadBytes()) {
        return false;
    }
    const auto fileSize = static_cast<size_t>(status.st_size);
    const size_t start = static_cast<size_t>(position) - reader.unreadBytes();
    if (start > fileSize || fileSize - start < kLeastBytes ||
        fileSize > static_cast<size_t>(kMaxTextBytes / 2)) {
        return false;
    }
    const MappedFile mapping(fd, start, fileSize - start, reader.name());
    if (!mapping.mapped()) return false;
    const Text text{reinterpret_cast<const char*>(mapping.data()), mapping.size()};

    const size_t keptValues = table.values.size();
    const size_t keptLines = table.lineOfRow.size();
    const size_t keptBlocks = table.blockStarts.size();
    const auto refuse = [&] {
        table.values.resize(keptValues);
        table.lineOfRow.resize(keptLines);
        table.blockStarts.resize(keptBlocks);
        return false;
    };
    const auto columns = static_cast<size_t>(table.columns);
    if (columns == 0) return false;
    table.lineOfRow.reserve(table.values.capacity() / columns);

    long long rows = table.rows;
    long long line = reader.lineNumber();
    int run = std::min(blankRun, 2);
    std::vector<Piece> pieces;
    std::atomic<bool> failed{false};
    // The heights' room is mapped beside the first window's scan, its slices taken first.
    const Room valueRoom(table.values);
    const Room lineRoom(table.lineOfRow);
    size_t valueTouches = valueRoom.slices();
    size_t lineTouches = lineRoom.slices();
    for (size_t from = 0; from < text.size;) {
        const size_t to =
            text.size - from <= windowBytes ? text.size : text.lineStartFrom(from + windowBytes);
        const size_t count = std::max<size_t>(1, (to - from + kPieceBytes - 1) / kPieceBytes);
        pieces.assign(count, Piece{});
        const size_t touches = valueTouches + lineTouches;
        parallelFor(touches + count, threads, [&](size_t task) {
            if (task < valueTouches) return valueRoom.touch(task);
            if (task < touches) return lineRoom.touch(task - valueTouches);
            const size_t i = task - touches;
            Piece& piece = pieces[i];
            piece.begin = text.lineStartFrom(from + i * kPieceBytes);
            piece.end = i + 1 == count ? to : text.lineStartFrom(from + (i + 1) * kPieceBytes);
            scan(text, piece);
        });
        valueTouches = lineTouches = 0;
        for (Piece& piece : pieces) {
            if (!piece.clean) return refuse();
            piece.firstRow = rows;
            piece.lineBefore = line;
            if (piece.rows > 0) {
                const int before = std::min(run + piece.leadingBlanks, 2);
                if (before > 1) return refuse();
                if (before == 1) table.blockStarts.push_back(rows);
                for (long long b : piece.blockStarts) table.blockStarts.push_back(rows + b);
                run = piece.trailingBlanks;
            } else {
                run = std::min(run + piece.trailingBlanks, 2);
            }
            rows += piece.rows;
            line += piece.lines;
        }
        if (static_cast<unsigned long long>(rows) * columns >
                static_cast<unsigned long long>(kMaxTableNumbers) ||
            line >= kMaxLines) {
            return refuse();
        }
        const auto total = static_cast<size_t>(rows);
        if (total * columns > table.values.capacity()) {
            table.values.reserve(std::max(total * columns, table.values.capacity() / 2 * 3));
            prefaultRoom(table.values, threads);
        }
        table.values.resize(total * columns);
        table.lineOfRow.resize(total);
        parallelFor(count, threads, [&](size_t i) {
            if (!parse(text, pieces[i], shape, columns, table, failed)) failed = true;
            mapping.release(pieces[i].begin, pieces[i].end);
        });
        if (failed) return refuse();
        // The pages the pieces share.
        mapping.release(from, to);
        from = to;
    }
    table.rows = rows;
    return true;
}
