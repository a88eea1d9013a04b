// The kitty and iTerm2 image encoders, base64 through GLib.
#include "graphics/terminal_image.h"

#include <glib.h>

#include <vector>

#include "raster/palette.h"
#include "raster/png.h"

namespace {
// The protocol's limit for the payload of one escape sequence.
constexpr size_t kKittyChunk = 4096;

// Into a buffer of our own, so that memory running out throws std::bad_alloc rather than
// ending the program as GLib's own allocations do.
std::string base64(const void* data, size_t size) {
    std::string text((size / 3 + 2) * 4, '\0');
    gint state = 0;
    gint save = 0;
    char* out = text.data();
    const size_t written =
        g_base64_encode_step(static_cast<const guchar*>(data), size, FALSE, out, &state, &save);
    text.resize(written + g_base64_encode_close(FALSE, out + written, &state, &save));
    return text;
}
}  // namespace

std::string encodeKittyImage(const uint8_t* pixels, int width, int height, int pitch,
                             const PaletteColor* colors, int count) {
    const int mask = count - 1;
    const size_t columns = static_cast<size_t>(width);
    std::vector<uint8_t> rgb(columns * static_cast<size_t>(height) * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (size_t x = 0; x < columns; ++x) {
            const PaletteColor& c = colors[line[x] & mask];
            *out++ = c.red;
            *out++ = c.green;
            *out++ = c.blue;
        }
    }
    const std::string payload = base64(rgb.data(), rgb.size());
    std::string bytes;
    bytes.reserve(payload.size() + payload.size() / kKittyChunk * 16 + 64);
    for (size_t at = 0; at < payload.size() || at == 0; at += kKittyChunk) {
        const bool last = at + kKittyChunk >= payload.size();
        bytes += "\x1b_G";
        if (at == 0) {
            bytes += "a=T,f=24,s=" + std::to_string(width) + ",v=" + std::to_string(height) + ",";
        }
        // The quiet flag on every chunk, so that none of them is answered.
        bytes += last ? "q=2,m=0;" : "q=2,m=1;";
        bytes.append(payload, at, kKittyChunk);
        bytes += "\x1b\\";
    }
    return bytes;
}

std::string encodeItermImage(const uint8_t* pixels, int width, int height, int pitch,
                             const PaletteColor* colors, int count) {
    // The 16 screen colours keep the small 4-bit file the menu's display has always sent.
    const bool screenColors = count == kPaletteSize && colors == kPalette;
    const std::string png = screenColors
                                ? encodePng(pixels, width, height, pitch)
                                : encodePalettePng(pixels, width, height, pitch, colors, count);
    return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
           ";width=" + std::to_string(width) + "px;height=" + std::to_string(height) +
           "px;preserveAspectRatio=0:" + base64(png.data(), png.size()) + "\a";
}
