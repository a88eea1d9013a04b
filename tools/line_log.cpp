// Line log text and the device that writes it.
#include "tools/line_log.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {
// Formats drawn lines as text and passes the same calls on. LoggingDevice serves the log first and
// then the next device, and either may be null. With a stream, LineLog gathers about kChunk bytes
// per write, so finish must follow the last line to write the remainder.
constexpr size_t kChunk = 1 << 16;
}

void LineLog::add(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The longest line is five times "-32768" and a separator, 5 * 7 = 35 characters.
    char buffer[40];
    char* end = buffer + sizeof buffer;
    char* p = buffer;
    const int16_t values[] = {color, x1, y1, x2, y2};
    for (int16_t v : values) {
        p = std::to_chars(p, end, v).ptr;
        *p++ = ' ';
    }
    p[-1] = '\n';
    text_.append(buffer, p);
    if (stream_ != nullptr && text_.size() >= kChunk) flushChunk();
}

void LineLog::flushChunk() {
    // Once a write has failed, later chunks are dropped unwritten and the first error is kept for
    // finish.
    if (writeError_ == 0 && !text_.empty() &&
        std::fwrite(text_.data(), 1, text_.size(), stream_) != text_.size()) {
        writeError_ = errno != 0 ? errno : EIO;
    }
    text_.clear();
}

bool LineLog::finish(std::string& error) {
    if (stream_ == nullptr) return true;
    flushChunk();
    if (writeError_ == 0 && std::fflush(stream_) != 0) writeError_ = errno != 0 ? errno : EIO;
    if (writeError_ == 0) return true;
    error = std::strerror(writeError_);
    return false;
}

void LoggingDevice::open() {
    if (next_ != nullptr) next_->open();
}

void LoggingDevice::drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (log_ != nullptr) log_->add(color, x1, y1, x2, y2);
    if (next_ != nullptr) next_->drawLine(color, x1, y1, x2, y2);
}

int16_t LoggingDevice::maxX() {
    return next_ != nullptr ? next_->maxX() : 639;
}
int16_t LoggingDevice::maxY() {
    return next_ != nullptr ? next_->maxY() : 479;
}
int16_t LoggingDevice::maxColor() {
    return next_ != nullptr ? next_->maxColor() : 15;
}
