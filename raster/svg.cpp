// The SVG text, kept or written out as it grows: a path element a run of one colour, in whole
// pixels inside a group shifted by half a pixel onto the pixel centres. Each line is a move and a
// line to, both relative to the pen after a path's first point (segments are short, so their
// differences are short numbers), and a line that goes on from the end of the one before adds only
// its far end.
#include "raster/svg.h"

#include <charconv>
#include <cmath>

namespace {
// Text written to a stream at a time.
constexpr size_t kChunk = 1 << 16;

void appendNumber(std::string& text, int value) {
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text.append(buffer, end);
}

// A coordinate to two decimals, without trailing zeros; beyond the 16-bit range it is clamped,
// which moves nothing that can be seen.
void appendFixed(std::string& text, double value) {
    const double clamped = value < -65536.0 ? -65536.0 : (value > 65536.0 ? 65536.0 : value);
    long long hundredths = std::llround(clamped * 100.0);
    if (hundredths < 0) {
        text += '-';
        hundredths = -hundredths;
    }
    appendNumber(text, static_cast<int>(hundredths / 100));
    const int rest = static_cast<int>(hundredths % 100);
    if (rest == 0) return;
    text += '.';
    text += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) text += static_cast<char>('0' + rest % 10);
}

void appendHex(std::string& text, uint8_t value) {
    const char* digits = "0123456789abcdef";
    text += digits[value >> 4];
    text += digits[value & 15];
}

void appendColor(std::string& text, const PaletteColor& c) {
    appendHex(text, c.red);
    appendHex(text, c.green);
    appendHex(text, c.blue);
}
}  // namespace

SvgPicture::SvgPicture(int width, int height, const PaletteColor* colors, int count,
                       std::FILE* stream)
    : colors_(colors), count_(count), stream_(stream) {
    std::string w, h, background;
    appendNumber(w, width);
    appendNumber(h, height);
    appendColor(background, colors[0]);
    text_ =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
        "\">\n<rect width=\"100%\" height=\"100%\" fill=\"#" + background +
        "\"/>\n<g transform=\"translate(.5 .5)\" fill=\"none\" stroke-width=\"1\" "
        "stroke-linecap=\"square\" stroke-linejoin=\"bevel\" shape-rendering=\"crispEdges\">\n";
}

void SvgPicture::writeChunk() {
    std::fwrite(text_.data(), 1, text_.size(), stream_);
    text_.clear();
}

void SvgPicture::closePath() {
    if (currentColor_ >= 0) text_ += "\"/>\n";
    currentColor_ = -1;
    filling_ = false;
    penValid_ = false;
}

void SvgPicture::openPath(int color, bool fill) {
    if (stream_ != nullptr && text_.size() >= kChunk) writeChunk();
    const int index = ((color % count_) + count_) % count_;
    if (index == currentColor_ && fill == filling_) return;
    closePath();
    text_ += fill ? "<path stroke=\"none\" fill=\"#" : "<path stroke=\"#";
    appendColor(text_, colors_[index]);
    text_ += "\" d=\"";
    currentColor_ = index;
    filling_ = fill;
}

void SvgPicture::addLine(int color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    openPath(color, false);
    // A single point: renderers draw no caps on a path of length zero, so it is a stroke of a
    // hundredth of a pixel, whose caps cover its pixel and no centre beside it.
    if (x1 == x2 && y1 == y2) {
        if (penValid_ && x1 == penX_ && y1 == penY_) return;  // the pen's end covers it
        appendPoint(x1, y1, true);
        text_ += "h.01";
        penValid_ = false;
        return;
    }
    // A line that starts or ends where the pen stands continues the path from there: its
    // pixels are the same either way round.
    if (penValid_ && x1 == penX_ && y1 == penY_) {
        appendPoint(x2, y2, false);
    } else if (penValid_ && x2 == penX_ && y2 == penY_) {
        appendPoint(x1, y1, false);
    } else {
        appendPoint(x1, y1, true);
        appendPoint(x2, y2, false);
    }
}

void SvgPicture::addLinePart(int color, double fromX, double fromY, double toX, double toY) {
    openPath(color, false);
    // Absolute, so that the whole-pixel lines after it start afresh.
    text_ += 'M';
    appendFixed(text_, fromX);
    text_ += ' ';
    appendFixed(text_, fromY);
    text_ += 'L';
    appendFixed(text_, toX);
    text_ += ' ';
    appendFixed(text_, toY);
    penValid_ = false;
}

void SvgPicture::addPolygon(int color, const double* xy, int corners) {
    if (corners < 3) return;
    openPath(color, true);
    // The group is shifted onto the pixel centres; a polygon keeps to the pixels' own grid.
    for (int i = 0; i < corners; ++i) {
        text_ += i == 0 ? 'M' : 'L';
        appendFixed(text_, xy[2 * i] - 0.5);
        text_ += ' ';
        appendFixed(text_, xy[2 * i + 1] - 0.5);
    }
    text_ += 'Z';
}

void SvgPicture::appendPoint(int16_t x, int16_t y, bool move) {
    // The first point of a path is absolute ("M x y", then "l" for relative lines); every later
    // one is relative to the pen: "m dx dy" moves, and the pairs after a relative move or an "l"
    // are relative lines. Whole numbers stay exact in every renderer's arithmetic.
    int first = x, second = y;
    if (move && !penValid_) {
        text_ += 'M';
        relative_ = false;
    } else {
        first = x - penX_;
        second = y - penY_;
        if (move) {
            text_ += 'm';
            relative_ = true;
        } else if (!relative_) {
            text_ += 'l';
            relative_ = true;
        } else if (first >= 0) {
            // A minus sign separates numbers by itself.
            text_ += ' ';
        }
    }
    appendNumber(text_, first);
    if (second >= 0) text_ += ' ';
    appendNumber(text_, second);
    penX_ = x;
    penY_ = y;
    penValid_ = true;
}

void SvgPicture::addText(const std::string& utf8, int x, int baseline, int pixelSize, int color,
                         const std::string& family) {
    const PaletteColor& c = colors_[((color % count_) + count_) % count_];
    texts_ += "<text x=\"";
    appendNumber(texts_, x);
    texts_ += "\" y=\"";
    appendNumber(texts_, baseline);
    texts_ += "\" font-size=\"";
    appendNumber(texts_, pixelSize);
    texts_ += "\" fill=\"#";
    appendColor(texts_, c);
    texts_ += "\" font-family=\"";
    texts_ += family;  // our own constant, free of quotes
    texts_ += "\">";
    for (char ch : utf8) {
        if (ch == '&') {
            texts_ += "&amp;";
        } else if (ch == '<') {
            texts_ += "&lt;";
        } else if (ch == '>') {
            texts_ += "&gt;";
        } else {
            texts_ += ch;
        }
    }
    texts_ += "</text>\n";
}

std::string SvgPicture::finish() {
    closePath();
    text_ += "</g>\n";
    if (!texts_.empty()) {
        text_ += "<g xml:space=\"preserve\">\n";
        text_ += texts_;
        text_ += "</g>\n";
    }
    text_ += "</svg>\n";
    if (stream_ == nullptr) return std::move(text_);
    writeChunk();
    text_.shrink_to_fit();
    return {};
}
