// PNG encoding through libpng: palette pictures of 4 bits a pixel (the 16 screen colours) or 8
// bits a pixel (up to 256 colours), with fast compression.
#include "raster/png.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "raster/atomic_file.h"
#include "raster/palette.h"

namespace {
// libpng is C: nothing may unwind through it, so a failure to grow the output goes back through
// png_error, which jumps to the setjmp in encodeInto.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

struct Picture {
    const uint8_t* pixels;
    int width;
    int height;
    int pitch;
    int bitDepth;  // 4: two pixels a byte, low four bits each; 8: one pixel a byte
    const PaletteColor* colors;
    int colorCount;
};

void packRow(const uint8_t* pixel, int width, png_byte* row) {
    // Two pixels a byte, the left one in the high four bits; an odd last pixel fills the high
    // half of the last byte alone. Counted in unsigned pairs, the loop is vectorised.
    const size_t pairs = static_cast<size_t>(width) / 2;
    for (size_t i = 0; i < pairs; ++i) {
        row[i] = static_cast<png_byte>(((pixel[2 * i] & 0x0F) << 4) | (pixel[2 * i + 1] & 0x0F));
    }
    if (width % 2 != 0) row[pairs] = static_cast<png_byte>((pixel[width - 1] & 0x0F) << 4);
}

// Only trivially destructible locals here, as longjmp skips destructors; the row buffer belongs
// to the caller.
bool encodeInto(const Picture& picture, png_byte* row, std::string& out, png_structp png,
                png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    // Measured on the three scenes: level 1 takes about 1.2 ms for 25 to 28 KB, the default level
    // 3.4 to 5.8 ms for 21 to 24 KB; the file is written at every show, so speed wins. Filters
    // only make palette images larger.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), picture.bitDepth, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colors[256];
    for (int i = 0; i < picture.colorCount; ++i) {
        colors[i] = {picture.colors[i].red, picture.colors[i].green, picture.colors[i].blue};
    }
    png_set_PLTE(png, info, colors, picture.colorCount);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* pixel = picture.pixels + static_cast<ptrdiff_t>(y) * picture.pitch;
        // libpng copies every row into its own buffer: an 8-bit row goes to it as it lies.
        if (picture.bitDepth == 4) {
            packRow(pixel, picture.width, row);
            png_write_row(png, row);
        } else {
            png_write_row(png, pixel);
        }
    }
    png_write_end(png, nullptr);
    return true;
}

std::string encode(const Picture& picture) {
    std::vector<png_byte> row(static_cast<size_t>(picture.width) / 2 + 1);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::string out;
    const bool done = info != nullptr && encodeInto(picture, row.data(), out, png, info);
    png_destroy_write_struct(&png, &info);
    // libpng fails only when memory runs out; its message has already gone to stderr.
    if (!done) throw std::bad_alloc();
    return out;
}

bool writeEncoded(const Picture& picture, const std::string& path, std::string& error) {
    std::string bytes;
    try {
        bytes = encode(picture);
    } catch (const std::bad_alloc&) {
        error = path + ": out of memory while encoding the PNG";
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}
}  // namespace

std::string encodePng(const uint8_t* pixels, int width, int height, int pitch) {
    return encode({pixels, width, height, pitch, 4, kPalette, kPaletteSize});
}

bool writePng(const uint8_t* pixels, int width, int height, int pitch, const std::string& path,
              std::string& error) {
    return writeEncoded({pixels, width, height, pitch, 4, kPalette, kPaletteSize}, path, error);
}

std::string encodePalettePng(const uint8_t* pixels, int width, int height, int pitch,
                             const PaletteColor* colors, int count) {
    return encode({pixels, width, height, pitch, 8, colors, count});
}

bool writePalettePng(const uint8_t* pixels, int width, int height, int pitch,
                     const PaletteColor* colors, int count, const std::string& path,
                     std::string& error) {
    return writeEncoded({pixels, width, height, pitch, 8, colors, count}, path, error);
}
