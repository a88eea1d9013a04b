// Reading, building and comparing the tests' RGB pictures.
#include "tests/support/rgb_image.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "raster/palette.h"

namespace {
// Skips blanks and '#' comments of a PPM header, then reads one decimal number.
bool readNumber(const std::string& bytes, size_t& at, int& value) {
    // A comment is skipped up to its newline, which the next turn then takes as a blank. On
    // success `at` rests on the first character after the digits.
    while (at < bytes.size() &&
           (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
        if (bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
        } else {
            ++at;
        }
    }
    if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at]))) return false;
    value = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
        value = value * 10 + (bytes[at++] - '0');
    }
    return true;
}
}  // namespace

RgbImage readPpm(const std::string& bytes) {
    RgbImage image;
    size_t at = 2;
    int width = 0;
    int height = 0;
    int maxval = 0;
    // The order matters: each readNumber moves `at` on to the next field, and the first failure
    // stops the chain.
    if (bytes.compare(0, 2, "P6") != 0 || !readNumber(bytes, at, width) ||
        !readNumber(bytes, at, height) || !readNumber(bytes, at, maxval) || maxval != 255) {
        return image;
    }
    // Exactly one byte is skipped, because the first pixel byte may itself have the value of a
    // blank.
    ++at;  // the one blank after maxval
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    // Too few pixel bytes give the empty image; extra bytes after the picture are ignored.
    if (bytes.size() < at + size) return image;
    image.width = width;
    image.height = height;
    image.rgb.assign(bytes.begin() + static_cast<long>(at),
                     bytes.begin() + static_cast<long>(at + size));
    return image;
}

RgbImage expectedPicture(const Screen& screen, int scale, int outputWidth, int outputHeight) {
    RgbImage image;
    image.width = outputWidth;
    image.height = outputHeight;
    image.rgb.assign(static_cast<size_t>(outputWidth) * static_cast<size_t>(outputHeight) * 3, 0);
    // The output must be at least as large as the scaled screen, or these offsets turn negative
    // and the writes below leave the buffer. When the spare width or height is odd, the extra
    // column or row falls on the right or at the bottom.
    const int left = (outputWidth - kScreenWidth * scale) / 2;
    const int top = (outputHeight - kScreenHeight * scale) / 2;
    for (int y = 0; y < kScreenHeight * scale; ++y) {
        for (int x = 0; x < kScreenWidth * scale; ++x) {
            // Integer division repeats each pixel: at scale 2, output columns 6 and 7 both read
            // screen column 3. The mask keeps the palette index within 0 to 15.
            const PaletteColor& c =
                kPalette[screen.pixels[(y / scale) * kScreenWidth + x / scale] & 15];
            uint8_t* out =
                &image.rgb[(static_cast<size_t>(top + y) * static_cast<size_t>(outputWidth) +
                            static_cast<size_t>(left + x)) *
                           3];
            out[0] = c.red;
            out[1] = c.green;
            out[2] = c.blue;
        }
    }
    return image;
}

int nearestPaletteColor(const uint8_t* rgb) {
    int best = 0;
    // Larger than any possible distance, which is at most 3 * 255 * 255 = 195075, so the first
    // colour is always taken.
    int bestDistance = 1 << 30;
    for (int i = 0; i < kPaletteSize; ++i) {
        const int dr = rgb[0] - kPalette[i].red;
        const int dg = rgb[1] - kPalette[i].green;
        const int db = rgb[2] - kPalette[i].blue;
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so on a tie the lower colour number wins.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::string compareImages(const RgbImage& actual, const RgbImage& expected) {
    std::ostringstream message;
    // Must come first: the loop below indexes both images with the same offset, which needs equal
    // sizes.
    if (actual.width != expected.width || actual.height != expected.height) {
        message << "size " << actual.width << "x" << actual.height << ", expected "
                << expected.width << "x" << expected.height;
        return message.str();
    }
    long differing = 0;
    for (size_t i = 0; i < actual.rgb.size(); i += 3) {
        if (actual.rgb[i] == expected.rgb[i] && actual.rgb[i + 1] == expected.rgb[i + 1] &&
            actual.rgb[i + 2] == expected.rgb[i + 2]) {
            continue;
        }
        // Only the first differing pixel is described; later ones are just counted.
        if (differing++ == 0) {
            // From byte offset back to position: in an image 640 wide, i = 1923 is pixel 641,
            // reported as (1, 1).
            const size_t pixel = i / 3;
            char text[160];
            std::snprintf(text, sizeof text,
                          "first difference at (%zu, %zu): %02X%02X%02X, expected %02X%02X%02X",
                          pixel % static_cast<size_t>(actual.width),
                          pixel / static_cast<size_t>(actual.width), actual.rgb[i],
                          actual.rgb[i + 1], actual.rgb[i + 2], expected.rgb[i],
                          expected.rgb[i + 1], expected.rgb[i + 2]);
            message << text;
        }
    }
    if (differing == 0) return "";
    message << "; " << differing << " pixels differ";
    return message.str();
}
