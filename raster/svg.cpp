// The SVG text, written as it grows: a path element a run of one colour, "M x1 y1 x2 y2" a line
// (coordinates after the move are the implicit line-to), in whole pixels inside a group shifted by
// half a pixel onto the pixel centres.
#include "raster/svg.h"

#include <charconv>

namespace {
void appendNumber(std::string& text, int value) {
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text.append(buffer, end);
}

void appendHex(std::string& text, uint8_t value) {
    const char* digits = "0123456789abcdef";
    text += digits[value >> 4];
    text += digits[value & 15];
}
}  // namespace

SvgPicture::SvgPicture(int width, int height, const PaletteColor* colors, int count)
    : colors_(colors), count_(count) {
    std::string w, h, background;
    appendNumber(w, width);
    appendNumber(h, height);
    appendHex(background, colors[0].red);
    appendHex(background, colors[0].green);
    appendHex(background, colors[0].blue);
    text_ =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
        "\">\n<rect width=\"100%\" height=\"100%\" fill=\"#" + background +
        "\"/>\n<g transform=\"translate(.5 .5)\" fill=\"none\" stroke-width=\"1\" "
        "stroke-linecap=\"square\" shape-rendering=\"crispEdges\">\n";
}

void SvgPicture::closePath() {
    if (currentColor_ >= 0) text_ += "\"/>\n";
    currentColor_ = -1;
}

void SvgPicture::addLine(int color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int index = ((color % count_) + count_) % count_;
    if (index != currentColor_) {
        closePath();
        const PaletteColor& c = colors_[index];
        text_ += "<path stroke=\"#";
        appendHex(text_, c.red);
        appendHex(text_, c.green);
        appendHex(text_, c.blue);
        text_ += "\" d=\"";
        currentColor_ = index;
    }
    const int values[] = {x1, y1, x2, y2};
    text_ += 'M';
    for (int i = 0; i < 4; ++i) {
        // A minus sign separates numbers by itself.
        if (i > 0 && values[i] >= 0) text_ += ' ';
        appendNumber(text_, values[i]);
    }
}

std::string SvgPicture::finish() {
    closePath();
    text_ += "</g>\n</svg>\n";
    return std::move(text_);
}
