// The line reader: a buffer refilled from the stream, lines found with memchr.
#include "surface/line_reader.h"

#include <cerrno>
#include <cstring>

namespace {
// Large reads: every refill moves the line it cuts to the front of the buffer.
constexpr size_t kReadBytes = size_t{1} << 20;
constexpr const char* kNulReason =
    "a NUL byte: this is not a text file (for a NumPy array, save it with numpy.save)";
}  // namespace

// The prefix becomes the first unread text, so next() gives its lines before it reads the stream;
// a NUL in it leaves error_ set, and next() then returns false from the first call.
LineReader::LineReader(std::FILE* stream, std::string name, const std::string& prefix)
    : stream_(stream), name_(std::move(name)), buffer_(prefix), end_(prefix.size()) {
    // The prefix is checked as every read is.
    if (prefix.find('\0') != std::string::npos) {
        lineNumber_ = 1;
        error_ = where() + kNulReason;
    }
    // The prefix counts towards kMaxTextBytes like the bytes that fill() reads.
    bytesRead_ = static_cast<long long>(prefix.size());
}

std::string LineReader::where() const {
    return name_ + ":" + std::to_string(lineNumber_) + ": ";
}

// Callers set lineNumber_ to the line at fault first, since where() puts it into the message.
bool LineReader::fail(const std::string& reason) {
    error_ = where() + reason;
    return false;
}

// Appends one read to the unread text, moving it to the front first; false at the end.
bool LineReader::fill() {
    if (atEnd_) return false;
    // While text is kept nothing moves, because offsetOf() has given out positions counted from
    // the buffer's start.
    if (begin_ > 0 && !keep_) {
        buffer_.erase(0, begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // The buffer is now longer than its text: end_, not buffer_.size(), says where the valid bytes
    // stop.
    buffer_.resize(end_ + kReadBytes);
    const size_t got = std::fread(&buffer_[end_], 1, kReadBytes, stream_);
    if (got < kReadBytes) {
        if (std::ferror(stream_)) {
            error_ = name_ + ": " + std::strerror(errno != 0 ? errno : EIO);
            atEnd_ = true;
            return false;
        }
        atEnd_ = true;
    }
    if (const void* nul = std::memchr(&buffer_[end_], '\0', got)) {
        const char* from = buffer_.data() + begin_;
        for (const char* c = from; c < nul; ++c) lineNumber_ += *c == '\n' ? 1 : 0;
        ++lineNumber_;
        fail(kNulReason);
        atEnd_ = true;
        end_ = begin_;
        return false;
    }
    end_ += got;
    bytesRead_ += static_cast<long long>(got);
    if (bytesRead_ > kMaxTextBytes) {
        fail("more than " + std::to_string(kMaxTextBytes >> 30) + " GiB of text");
        atEnd_ = true;
        end_ = begin_;
        return false;
    }
    // A read of nothing at the end is false too, with error_ empty; next() tells the two cases
    // apart by error_.
    return got > 0;
}

std::string LineReader::takeText(std::string room) {
    // As much room as this text took, so that the next does not grow by copying itself.
    room.reserve(buffer_.capacity());
    room.assign(buffer_, begin_, end_ - begin_);
    // The old buffer is cut at begin_ and handed over, so offsets taken from offsetOf() hold in
    // the returned text.
    std::string kept = std::move(buffer_);
    kept.resize(begin_);
    buffer_ = std::move(room);
    end_ -= begin_;
    begin_ = 0;
    return kept;
}

bool LineReader::next(std::string_view& line) {
    if (!error_.empty()) return false;
    size_t scanned = 0;  // bytes of the unread text known to hold no line end
    while (true) {
        if (!started_ && end_ - begin_ >= 3) {
            if (buffer_.compare(begin_, 3, "\xEF\xBB\xBF") == 0) begin_ += 3;
            started_ = true;
        }
        const char* start = buffer_.data() + begin_;
        const size_t size = end_ - begin_;
        const auto* lf =
            static_cast<const char*>(std::memchr(start + scanned, '\n', size - scanned));
        // The search for a CR stops at the LF; otherwise text without CRs would be searched to the
        // buffer's end for every line.
        const size_t crSpan = lf != nullptr ? static_cast<size_t>(lf - start) : size;
        const auto* cr =
            static_cast<const char*>(std::memchr(start + scanned, '\r', crSpan - scanned));
        size_t length = 0;
        size_t used = 0;
        // A CR in the buffer's last byte must wait for the next read, which may begin with the LF
        // that belongs to it. At the end of the text it ends the line alone.
        if (cr != nullptr && (cr + 1 < start + size || atEnd_)) {
            length = static_cast<size_t>(cr - start);
            used = length + 1;
            if (cr + 1 < start + size && cr[1] == '\n') ++used;
        } else if (cr == nullptr && lf != nullptr) {
            length = static_cast<size_t>(lf - start);
            used = length + 1;
        } else if (atEnd_) {
            // Text that closes with a line end gives no extra empty line after it.
            if (size == 0) return false;
            length = size;
            used = size;
        } else {
            // The next pass starts at a waiting CR, not behind it, so that it is found again with
            // its next byte.
            scanned = cr != nullptr ? static_cast<size_t>(cr - start) : size;
            if (size > kMaxLineBytes) {
                ++lineNumber_;
                return fail("a line longer than " + std::to_string(kMaxLineBytes >> 20) +
                            " MiB (no line end: not a text file?)");
            }
            // The end of the stream is no error here: the loop goes round once more with atEnd_
            // set and takes what is left as the last line.
            if (!fill() && !error_.empty()) return false;
            continue;
        }
        if (length > kMaxLineBytes) {
            ++lineNumber_;
            return fail("a line longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB");
        }
        if (lineNumber_ == kMaxLines) {
            ++lineNumber_;
            return fail("more than " + std::to_string(kMaxLines) + " lines");
        }
        ++lineNumber_;
        line = std::string_view(buffer_.data() + begin_, length);
        begin_ += used;
        return true;
    }
}
