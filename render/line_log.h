// The line log: one text line "colour x1 y1 x2 y2" per drawn segment, in drawing order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "plot/engine.h"

// Collects the log in memory, or streams it to an open stream in large chunks.
class LineLog final : public SegmentSink {
public:
    // With a stream the text is written out as it grows; without one it is kept for text().
    explicit LineLog(std::FILE* stream = nullptr) : stream_(stream) {}

    void draw(const Segment* segments, size_t count) override;
    void add(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    const std::string& text() const { return text_; }
    // Writes what is left to the stream; false with the reason if any write failed.
    bool finish(std::string& error);

private:
    void flushChunk();

    std::FILE* stream_;
    std::string text_;
    int writeError_ = 0;
};
