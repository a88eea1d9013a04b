// A small sixel decoder: enough of the format for what chafa writes.
#include "tests/support/sixel_decoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace {
// Reads ';'-separated decimal parameters from `at`.
std::vector<int> readParameters(const std::string& bytes, size_t& at) {
    // An empty field counts as 0, so the result holds at least one value and callers may take
    // element 0 unchecked: "1;;5" gives 1, 0, 5, and no digits at all give a single 0. `at` ends
    // on the first byte that belongs to no parameter.
    std::vector<int> values;
    for (;;) {
        int value = 0;
        bool digits = false;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
            value = value * 10 + (bytes[at++] - '0');
            digits = true;
        }
        values.push_back(digits ? value : 0);
        if (at < bytes.size() && bytes[at] == ';') {
            ++at;
            continue;
        }
        return values;
    }
}
}  // namespace

SixelPicture decodeSixel(const std::string& bytes) {
    SixelPicture picture;
    const size_t start = bytes.find("\x1bP");
    if (start == std::string::npos) {
        picture.error = "no device control string (ESC P)";
        return picture;
    }
    size_t at = start + 2;
    // Parameters before the q are skipped unread; the size comes from the raster attributes alone.
    while (at < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[at])) || bytes[at] == ';'))
        ++at;
    if (at >= bytes.size() || bytes[at] != 'q') {
        picture.error = "the device control string is not a sixel image (no 'q')";
        return picture;
    }
    ++at;

    int width = 0;
    int height = 0;
    if (at < bytes.size() && bytes[at] == '"') {
        ++at;
        const std::vector<int> raster = readParameters(bytes, at);
        // Elements 0 and 1 are the pixel aspect ratio, which is ignored.
        if (raster.size() >= 4) {
            width = raster[2];
            height = raster[3];
        }
    }
    if (width <= 0 || height <= 0) {
        picture.error = "no raster attributes giving the size";
        return picture;
    }
    // A colour never defined paints black, the same as a pixel never set; `painted` tells the two
    // apart.
    std::vector<std::array<uint8_t, 3>> colors(256, {0, 0, 0});
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    std::vector<bool> painted(static_cast<size_t>(width) * static_cast<size_t>(height), false);
    int color = 0;
    int x = 0;
    int band = 0;
    // One sixel is a column of six pixels, bit 0 at the top, repeated `count` times to the right.
    // In band 2, bit 3 lands on y = 2 * 6 + 3 = 15. Pixels outside the raster size are dropped,
    // which the last band needs when the height is not a multiple of 6.
    auto paint = [&](int bits, int count) {
        for (int i = 0; i < count; ++i, ++x) {
            for (int row = 0; row < 6; ++row) {
                const int y = band * 6 + row;
                if ((bits & (1 << row)) == 0 || x >= width || y >= height) continue;
                const size_t pixel =
                    static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                std::copy(colors[static_cast<size_t>(color)].begin(),
                          colors[static_cast<size_t>(color)].end(),
                          rgb.begin() + static_cast<long>(pixel * 3));
                painted[pixel] = true;
            }
        }
    };
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == '\x1b') {
            // `at` stays on the escape, so after the loop at < bytes.size() means that the image
            // was ended properly.
            if (at + 1 < bytes.size() && bytes[at + 1] == '\\') break;
            picture.error = "an escape inside the image";
            return picture;
        }
        ++at;
        if (c >= '?' && c <= '~') {
            paint(c - '?', 1);
        } else if (c == '!') {
            // The call leaves `at` on the sixel to repeat: "!12~" paints twelve full columns.
            const int count = readParameters(bytes, at)[0];
            if (at >= bytes.size() || bytes[at] < '?' || bytes[at] > '~') {
                picture.error = "a repeat without its sixel";
                return picture;
            }
            paint(bytes[at++] - '?', count);
        } else if (c == '#') {
            const std::vector<int> p = readParameters(bytes, at);
            color = std::clamp(p[0], 0, 255);
            // A lone number only selects a colour; five values also redefine it. Pixels already
            // painted keep their bytes, since paint copies them.
            if (p.size() >= 5) {
                if (p[1] != 2) {
                    picture.error = "a colour not given in RGB";
                    return picture;
                }
                for (int i = 0; i < 3; ++i) {
                    // Percent to byte, with 50 added to round to the nearest: 50 becomes (12750 +
                    // 50) / 100 = 128.
                    colors[static_cast<size_t>(color)][static_cast<size_t>(i)] =
                        static_cast<uint8_t>(
                            (std::clamp(p[static_cast<size_t>(2 + i)], 0, 100) * 255 + 50) / 100);
                }
            }
        } else if (c == '$') {
            // The band stays, so another colour can be laid over the same six rows.
            x = 0;
        } else if (c == '-') {
            x = 0;
            ++band;
        } else if (c != '\n' && c != '\r') {
            picture.error = std::string("an unexpected byte '") + c + "'";
            return picture;
        }
    }
    if (at >= bytes.size()) {
        picture.error = "the image does not end (no ESC \\)";
        return picture;
    }
    picture.image.width = width;
    picture.image.height = height;
    picture.image.rgb = std::move(rgb);
    picture.unpainted = std::count(painted.begin(), painted.end(), false);
    return picture;
}
