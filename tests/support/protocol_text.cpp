// Reading terminal output in tests.
#include "tests/support/protocol_text.h"

#include <zlib.h>

std::string escaped(const std::string& bytes) {
    std::string out;
    // The limit counts input bytes, so the result can be longer: forty ESC bytes give eighty
    // characters.
    for (const char c : bytes.substr(0, 40)) {
        if (c == '\x1b') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    return out;
}

std::string decodeBase64(const std::string& text) {
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        if (c >= '0' && c <= '9') value = c - '0' + 52;
        if (c == '+') value = 62;
        if (c == '/') value = 63;
        if (value < 0) continue;
        // Each character adds six bits and a byte leaves as soon as eight are waiting. "TWE="
        // yields 'M' after W with four bits over, then 'a' after E with two over, which are
        // dropped at the end. Older bits shifted out of the top have already been emitted.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

std::string inflateZlib(const std::string& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    std::string out;
    char buffer[65536];
    int result = Z_OK;
    // Z_OK means there may be more to come. A stream that ends too early stops the loop with an
    // error code once inflate can make no progress.
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    // Bytes left over after the end of the stream also count as a failure.
    return result == Z_STREAM_END && z.avail_in == 0 ? out : "";
}
