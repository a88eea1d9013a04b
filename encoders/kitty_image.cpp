// The kitty image encoder: RGB, base64, in chunks of escape sequences.
#include "encoders/kitty_image.h"

#include <vector>

#include "encoders/base64.h"

namespace {
// The protocol's limit for the payload of one escape sequence.
constexpr size_t kKittyChunk = 4096;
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
