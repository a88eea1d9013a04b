// Line log text, kept or streamed.
#include "render/line_log.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {
constexpr size_t kChunk = 1 << 16;
}

void LineLog::add(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // Five values of at most six characters ("-32768"), each with one separator, need 35 bytes, so
    // the conversions below cannot run out of room.
    char buffer[40];
    char* end = buffer + sizeof buffer;
    char* p = buffer;
    const int16_t values[] = {color, x1, y1, x2, y2};
    for (int16_t v : values) {
        p = std::to_chars(p, end, v).ptr;
        *p++ = ' ';
    }
    // Turns the separator after the last value into the line's end.
    p[-1] = '\n';
    text_.append(buffer, p);
    if (stream_ != nullptr && text_.size() >= kChunk) flushChunk();
}

void LineLog::draw(const Segment* segments, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        add(s.color, s.x1, s.y1, s.x2, s.y2);
    }
}

void LineLog::flushChunk() {
    // After a failed write later chunks are dropped, yet the text is still cleared, so it cannot
    // pile up and the first error is the one kept.
    if (writeError_ == 0 && !text_.empty() &&
        std::fwrite(text_.data(), 1, text_.size(), stream_) != text_.size()) {
        writeError_ = errno != 0 ? errno : EIO;
    }
    text_.clear();
}

bool LineLog::finish(std::string& error) {
    if (stream_ == nullptr) return true;
    flushChunk();
    // Buffered bytes may fail only when flushed.
    if (writeError_ == 0 && std::fflush(stream_) != 0) writeError_ = errno != 0 ? errno : EIO;
    if (writeError_ == 0) return true;
    error = std::strerror(writeError_);
    return false;
}
