// Lines of outside text, one at a time, with memory bounded by the longest line allowed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Caps on what one text may hold, so that an endless or binary input ends with a message
// instead of filling memory.
constexpr size_t kMaxLineBytes = size_t{64} << 20;
constexpr long long kMaxTextBytes = 64LL << 30;
constexpr long long kMaxLines = 200000000;

// Reads a stream line by line: "\n", "\r\n" and a lone "\r" each end a line, a UTF-8
// byte-order mark before the first line is skipped, and the last line needs no end. A line
// longer than kMaxLineBytes, a NUL byte (a binary file), more than kMaxLines lines or more than
// kMaxTextBytes end the reading with one line in error() that starts with the stream's name and
// the line number.
class LineReader {
public:
    // `prefix` holds the stream's first bytes when they were already taken from it.
    LineReader(std::FILE* stream, std::string name, const std::string& prefix = "");

    // The next line without its end, valid until the next call; false at the end of the text
    // or on an error (then error() is not empty).
    bool next(std::string_view& line);

    const std::string& name() const { return name_; }
    long long lineNumber() const { return lineNumber_; }
    // Bytes taken from the stream but not yet given as lines: the next line starts this far
    // before the stream's position.
    size_t unreadBytes() const { return end_ - begin_; }
    const std::string& error() const { return error_; }
    // "name:line: ", to start a message about the line last read.
    std::string where() const;

    // From now on the text read is kept until it is taken, so that lines can be handed on
    // where they lie instead of copied: offsetOf(line), just after next(), says where a line
    // (or a part of it) stands in the text that takeText() will return.
    void keepText() { keep_ = true; }
    size_t offsetOf(std::string_view part) const {
        return static_cast<size_t>(part.data() - buffer_.data());
    }
    // The text kept so far; reading goes on in `room` (its memory reused), which receives the
    // text not yet read.
    std::string takeText(std::string room);

private:
    bool fill();
    bool fail(const std::string& reason);

    std::FILE* stream_;
    std::string name_;
    std::string buffer_;
    size_t begin_ = 0;  // the unread text is buffer_[begin_, end_)
    size_t end_ = 0;
    bool atEnd_ = false;
    bool keep_ = false;
    bool started_ = false;
    long long lineNumber_ = 0;
    long long bytesRead_ = 0;
    std::string error_;
};
