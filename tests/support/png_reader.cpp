// PNG decoding for the tests: the file as written, and the picture it shows.
#include "tests/support/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {
// The read position in a PNG held in memory. It points at the caller's string, which must outlive
// the decoding.
struct Source {
    const std::string* bytes;
    size_t offset;
};

void readBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in decodeInto, so a short file never
    // reaches the memcpy.
    if (source->offset + length > source->bytes->size()) png_error(png, "truncated");
    std::memcpy(data, source->bytes->data() + source->offset, length);
    source->offset += length;
}

// The caller's result is filled in place; nothing with a destructor is created after setjmp.
bool decodeInto(png_structp png, png_infop info, Source& source, DecodedPng& out,
                std::vector<png_bytep>& rows) {
    // Every libpng error below comes back here a second time and turns into false. By then `out`
    // may be partly filled, so its fields count only when ok is set.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, readBytes);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colorType = png_get_color_type(png, info);
    png_colorp colors = nullptr;
    int count = 0;
    // A file without a PLTE chunk leaves the palette empty and is not an error here.
    if (png_get_PLTE(png, info, &colors, &count) != 0) {
        out.palette.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            out.palette[static_cast<size_t>(i)] =
                rgbOf({colors[i].red, colors[i].green, colors[i].blue});
        }
    }
    // Pixels of 1, 2 or 4 bits are unpacked to a whole byte each: a row of 640 four-bit pixels
    // grows from 320 bytes to 640. The bit depth was taken above, so it still tells how the file
    // was written.
    png_set_packing(png);  // one byte a pixel
    png_read_update_info(png, info);
    out.indices.resize(static_cast<size_t>(out.width) * out.height);
    rows.resize(out.height);
    // The row pointers lead straight into `indices`, so it must have its final size before they
    // are taken.
    for (uint32_t y = 0; y < out.height; ++y) rows[y] = out.indices.data() + y * out.width;
    png_read_image(png, rows.data());
    // Reads on to the end of the file's chunks, so one cut off after its pixel data fails as well.
    png_read_end(png, nullptr);
    return true;
}
}  // namespace

DecodedPng decodePng(const std::string& bytes) {
    DecodedPng out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Source source{&bytes, 0};
    std::vector<png_bytep> rows;
    // Both outcomes come back to this point, so the libpng structures are released below whether
    // or not decoding worked.
    out.ok = decodeInto(png, info, source, out, rows);
    if (!out.ok) out.error = "libpng could not decode the file";
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

RgbPng readPngRgb(const std::string& path) {
    RgbPng out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        out.error = path + ": " + image.message;
        return out;
    }
    // Set after the header is read, since that call fills in the file's own format, and before the
    // size is computed, since PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
        out.error = path + ": " + image.message;
        out.pixels.clear();
        return out;
    }
    out.ok = true;
    out.width = image.width;
    out.height = image.height;
    return out;
}
