// The sixel encoder: one pass over each band of six rows, one run-length coded line per colour
// that the band uses.
#include "encoders/sixel_image.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int kBandRows = 6;
constexpr char kFirstSixel = '?';  // the sixel with no bit set; bit n is row n of the band
// A run longer than this is written as a repeat (! count sixel) rather than as the sixels.
constexpr int kShortestRepeat = 4;

int percent(uint8_t level) {
    return (level * 100 + 127) / 255;
}

void appendRun(std::string& out, char sixel, int count) {
    if (count >= kShortestRepeat) {
        out += '!';
        out += std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}
}  // namespace

std::string encodeSixel(const uint8_t* pixels, int width, int height, int pitch,
                        const PaletteColor* colors, int count) {
    // P2 = 1: bits left clear keep what is under them, so the rows of the last band that lie
    // below the image change nothing; every pixel inside it is painted.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    for (int i = 0; i < count; ++i) {
        const PaletteColor& c = colors[i];
        out += "#" + std::to_string(i) + ";2;" + std::to_string(percent(c.red)) + ";" +
               std::to_string(percent(c.green)) + ";" + std::to_string(percent(c.blue));
    }
    const size_t columns = static_cast<size_t>(width);
    const int mask = count - 1;
    // The sixel of every colour in every column of the band, a row of columns per colour: the
    // rows where that colour is. Only the rows of the colours a band used are cleared after it,
    // so 256 colours cost no more a band than the few that a picture of lines really uses.
    std::vector<uint8_t> bits(columns * static_cast<size_t>(count));
    std::vector<bool> used(static_cast<size_t>(count));
    for (int top = 0; top < height; top += kBandRows) {
        for (int row = 0; row < kBandRows && top + row < height; ++row) {
            const uint8_t* line =
                pixels + static_cast<size_t>(top + row) * static_cast<size_t>(pitch);
            for (size_t x = 0; x < columns; ++x) {
                const size_t color = static_cast<size_t>(line[x] & mask);
                bits[color * columns + x] |= static_cast<uint8_t>(1 << row);
                used[color] = true;
            }
        }
        bool first = true;
        for (size_t color = 0; color < static_cast<size_t>(count); ++color) {
            if (!used[color]) continue;
            if (!first) out += '$';  // back to the band's start for the next colour
            first = false;
            out += '#' + std::to_string(color);
            uint8_t* sixels = bits.data() + color * columns;
            // Runs of one sixel; trailing empty ones are left out.
            size_t end = columns;
            while (end > 0 && sixels[end - 1] == 0) --end;
            for (size_t x = 0; x < end;) {
                const uint8_t value = sixels[x];
                size_t run = 1;
                while (x + run < end && sixels[x + run] == value) ++run;
                appendRun(out, static_cast<char>(kFirstSixel + value), static_cast<int>(run));
                x += run;
            }
            std::fill(sixels, sixels + columns, uint8_t{0});
            used[color] = false;
        }
        if (top + kBandRows < height) out += '-';
    }
    out += "\x1b\\";
    return out;
}
