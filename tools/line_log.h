// The line log: one text line "colour x1 y1 x2 y2" per drawLine call, in call order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "device/graphics_device.h"

// Collects the log in memory, or streams it to an open stream in large chunks.
class LineLog {
public:
    // With a stream the text is written out as it grows; without one it is kept for text().
    explicit LineLog(std::FILE* stream = nullptr) : stream_(stream) {}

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

// A device that logs every line and hands it on to another device, if there is one, so that
// the log and the picture come from the same calls.
class LoggingDevice final : public GraphicsDevice {
public:
    LoggingDevice(LineLog* log, GraphicsDevice* next) : log_(log), next_(next) {}

    void open() override;
    void drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    int16_t maxX() override;
    int16_t maxY() override;
    int16_t maxColor() override;

private:
    LineLog* log_;
    GraphicsDevice* next_;
};
