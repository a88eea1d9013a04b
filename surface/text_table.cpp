// The text table reader: lines from the line reader, fields from the field splitter, the first
// rows deciding whether there is a header, a column of labels or gnuplot's type column.
#include "surface/text_table.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

#include "plot/thread_pool.h"
#include "surface/line_reader.h"
#ifndef __EMSCRIPTEN__
#include "surface/mapped_rows.h"
#endif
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

// Room for the heights of a file of rows like its first, so that the table does not grow by
// copying everything read so far; a guess that is short only costs those copies again.
void reserveHeights(std::FILE* stream, size_t lineBytes, size_t columns,
                    std::vector<double>& values) {
#if defined(__unix__) || defined(__APPLE__)
    struct stat status {};
    if (lineBytes == 0 || columns == 0) return;
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return;
    const auto rows = static_cast<size_t>(status.st_size) / lineBytes + 1;
    const size_t most = static_cast<size_t>(kMaxTableNumbers) / columns;
    values.reserve(std::min(most, rows + rows / 16) * columns);
#else
    (void)stream, (void)lineBytes, (void)columns, (void)values;
#endif
}

bool readRowsInPlace(std::FILE* stream, const LineReader& reader, const RowShape& shape,
                     int blankRun, TextTable& table) {
#ifndef __EMSCRIPTEN__
    return readMappedRows(stream, reader, shape, blankRun, table);
#else
    // A page's files live in its memory, read by one thread.
    (void)stream, (void)reader, (void)shape, (void)blankRun, (void)table;
    return false;
#endif
}

// Lines gathered for parsing in parallel: their text end to end, and where each one starts.
constexpr size_t kBatchBytes = size_t{4} << 20;
constexpr size_t kTaskBytes = size_t{64} << 10;

struct PendingLine {
    size_t offset;
    size_t length;
    long long number;
};

// One batch: the lines, the rows among them that start a block, and a block or size error at
// the line after them.
struct Batch {
    std::string text;
    std::vector<PendingLine> lines;
    std::vector<long long> blockStarts;
    std::string structural;
};

// Gathers the batches from the reader on a thread of its own, one batch ahead of the parsing,
// or, where no thread can be started (a build without threads), when each one is asked for.
// The reader is the gatherer's alone until it is destroyed.
class Gatherer {
public:
    Gatherer(LineReader& reader, const std::string& name, size_t columns, int blankRun,
             long long rows)
        : reader_(reader), name_(name), columns_(columns), blankRun_(blankRun), rows_(rows) {
        reader_.keepText();
        if (threadCount(0) < 2) return;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
        }
    }
    ~Gatherer() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Gatherer(const Gatherer&) = delete;
    Gatherer& operator=(const Gatherer&) = delete;

    // The next batch in the file's order; false when there are no more.
    bool next(Batch& batch) {
        if (!thread_.joinable()) {
            if (finished_) return false;
            batch = Batch{};
            finished_ = gatherOne(batch);
            return !batch.lines.empty() || !batch.structural.empty();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready_ || finished_; });
        if (!ready_) return false;
        // The batch before is done with: its memory holds the next one, pages already mapped.
        spare_ = std::move(batch);
        batch = std::move(waiting_);
        ready_ = false;
        changed_.notify_all();
        return true;
    }

private:
    std::string where(long long number) const {
        return name_ + ":" + std::to_string(number) + ": ";
    }

    // Fills one batch, its lines where the reader read them; true when it is the last.
    bool gatherOne(Batch& batch) {
        const bool last = gatherLines(batch);
        batch.text = reader_.takeText(std::move(batch.text));
        return last;
    }

    bool gatherLines(Batch& batch) {
        std::string_view line;
        for (size_t bytes = 0; bytes < kBatchBytes;) {
            if (!reader_.next(line)) return true;
            std::string_view content = line;
            if (isBlankLine(content)) {
                // A line that holds only a comment neither splits nor joins blocks.
                if (content.size() == line.size()) ++blankRun_;
                continue;
            }
            if (blankRun_ > 0) {
                if (blankRun_ > 1) {
                    batch.structural = where(reader_.lineNumber()) +
                                       "a second data set after two blank lines (as gnuplot's "
                                       "index separates them); give one surface a file";
                    return true;
                }
                batch.blockStarts.push_back(rows_);
            }
            blankRun_ = 0;
            if (static_cast<long long>((static_cast<size_t>(rows_) + 1) * columns_) >
                kMaxTableNumbers) {
                batch.structural = where(reader_.lineNumber()) + "more than " +
                                   std::to_string(kMaxTableNumbers) + " numbers";
                return true;
            }
            batch.lines.push_back(
                {reader_.offsetOf(content), content.size(), reader_.lineNumber()});
            bytes += line.size() + 1;
            ++rows_;
        }
        return false;
    }

    void run() {
        bool last = false;
        while (!last) {
            Batch batch;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                batch = std::move(spare_);
            }
            batch.text.clear();
            batch.lines.clear();
            batch.blockStarts.clear();
            batch.structural.clear();
            try {
                last = gatherOne(batch);
            } catch (const std::bad_alloc&) {
                batch = Batch{};
                batch.structural = name_ + ": not enough memory for the heights";
                last = true;
            }
            if (batch.lines.empty() && batch.structural.empty()) break;
            // Waits until the batch before has been taken, or the parsing stopped.
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !ready_ || stop_; });
            if (stop_) return;
            waiting_ = std::move(batch);
            ready_ = true;
            finished_ = last;
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

    LineReader& reader_;
    const std::string& name_;
    size_t columns_;
    int blankRun_;
    long long rows_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Batch waiting_;
    Batch spare_;  // a batch parsed already, for its memory
    bool ready_ = false;
    bool finished_ = false;
    bool stop_ = false;
    std::thread thread_;
};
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
    RowShape shape;
    size_t lineBytes = 0;  // of the first row, its end included
    const auto where = [&](long long number) { return name + ":" + std::to_string(number) + ": "; };
    // The first lines with content, one by one: a header, and the first row, which settles
    // the columns, the labels and gnuplot's types.
    while (table.rows == 0 && reader.next(line)) {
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
        if (table.headerLine == 0) {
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
        shape.rawColumns = fields.size();
        shape.rowLabels = fields.size() > 1 && !isNumberField(fields[0]);
        shape.gnuplotTypes = fields.size() == 4 && isPointType(fields[3]) && !shape.rowLabels;
        table.rowLabels = shape.rowLabels;
        table.gnuplotTypes = shape.gnuplotTypes;
        const size_t columns =
            fields.size() - (shape.rowLabels ? 1 : 0) - (shape.gnuplotTypes ? 1 : 0);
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
                             "); if it is a row of data, put a line of names above it";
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
        blankRun = 0;
        table.values.resize(columns);
        if (!parseRow(content, shape, table.values.data(), fields, scratch, reason)) {
            error = reader.where() + reason;
            if (table.headerLine != 0) {
                error += " (line " + std::to_string(table.headerLine) +
                         " was read as a header of names)";
            }
            return false;
        }
        table.lineOfRow.push_back(reader.lineNumber());
        table.rows = 1;
        lineBytes = line.size() + 1;
    }

    // The rest where it lies in a regular file that reads without a fault, or else in batches,
    // each parsed in parallel while the next is gathered; the first error in the file's order
    // wins.
    const auto columns = static_cast<size_t>(table.columns);
    if (table.rows > 0) reserveHeights(stream, lineBytes, columns, table.values);
    if (table.rows > 0 && !readRowsInPlace(stream, reader, shape, blankRun, table)) {
        Gatherer gatherer(reader, name, columns, blankRun, table.rows);
        std::vector<std::pair<long long, std::string>> failures;
        std::vector<size_t> taskStarts;
        for (Batch batch; gatherer.next(batch);) {
            const std::vector<PendingLine>& pending = batch.lines;
            const size_t done = table.values.size();
            table.values.resize(done + pending.size() * columns);
            // Tasks of about the same amount of text, however long the lines.
            taskStarts.clear();
            size_t taskBytes = kTaskBytes;
            for (size_t i = 0; i < pending.size(); ++i) {
                if (taskBytes >= kTaskBytes) {
                    taskStarts.push_back(i);
                    taskBytes = 0;
                }
                taskBytes += pending[i].length + 1;
            }
            taskStarts.push_back(pending.size());
            const size_t tasks = taskStarts.size() - 1;
            failures.assign(tasks, {0, std::string()});
            parallelFor(tasks, threadCount(0), [&](size_t task) {
                std::vector<std::string_view> taskFields;
                std::string taskScratch;
                std::string taskReason;
                for (size_t i = taskStarts[task]; i < taskStarts[task + 1]; ++i) {
                    const PendingLine& p = pending[i];
                    if (!parseRow(std::string_view(batch.text.data() + p.offset, p.length), shape,
                                  table.values.data() + done + i * columns, taskFields, taskScratch,
                                  taskReason)) {
                        failures[task] = {p.number, taskReason};
                        return;
                    }
                }
            });
            for (const auto& [number, why] : failures) {
                if (!why.empty()) {
                    error = where(number) + why;
                    return false;
                }
            }
            if (!batch.structural.empty()) {
                error = batch.structural;
                return false;
            }
            table.blockStarts.insert(table.blockStarts.end(), batch.blockStarts.begin(),
                                     batch.blockStarts.end());
            for (const PendingLine& p : pending) table.lineOfRow.push_back(p.number);
            table.rows += static_cast<long long>(pending.size());
        }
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
