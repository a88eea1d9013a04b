// The kitty image encoder: RGB, compressed with zlib, base64, in chunks of escape sequences.
#include "encoders/kitty_image.h"

#include <zlib.h>

#include <new>
#include <vector>

#include "encoders/base64.h"

namespace {
// The protocol's limit for the payload of one escape sequence.
constexpr size_t kKittyChunk = 4096;

// zlib's fastest level: lines on black shrink to a few per cent even so, and the picture is sent
// at every frame.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_SPEED) !=
        Z_OK) {
        throw std::bad_alloc();  // zlib fails only for want of memory here
    }
    out.resize(size);
    return out;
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
    const std::vector<uint8_t> deflated = compressed(rgb);
    const std::string payload = base64(deflated.data(), deflated.size());
    std::string bytes;
    bytes.reserve(payload.size() + payload.size() / kKittyChunk * 16 + 64);
    for (size_t at = 0; at < payload.size() || at == 0; at += kKittyChunk) {
        const bool last = at + kKittyChunk >= payload.size();
        bytes += "\x1b_G";
        if (at == 0) {
            bytes +=
                "a=T,f=24,o=z,s=" + std::to_string(width) + ",v=" + std::to_string(height) + ",";
        }
        // The quiet flag on every chunk, so that none of them is answered.
        bytes += last ? "q=2,m=0;" : "q=2,m=1;";
        bytes.append(payload, at, kKittyChunk);
        bytes += "\x1b\\";
    }
    return bytes;
}
