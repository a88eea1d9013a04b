// A strict UTF-8 decoder (as the Unicode standard's table of well-formed sequences) and encoder.
#include "text/display_text.h"

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// The length of the well-formed sequence at `i`, or 0 when the bytes there are not one.
size_t sequenceLength(std::string_view s, size_t i, char32_t& point) {
    // Plain char may be signed, and then bytes from 0x80 up would be negative and fail the range
    // tests below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        point = b0;
        return 1;
    }
    size_t length = 0;
    // These bounds hold for the second byte only; later bytes may take the full range 0x80 to
    // 0xBF.
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which have a
    // one-byte form.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        point = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        point = b0 & 0x0F;
        // A smaller second byte would give a value below 0x800, which fits in two bytes; 0xF0 has
        // the same kind of limit below.
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        point = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused here, before the loop reads its bytes.
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        point = (point << 6) | (b & 0x3F);
    }
    return length;
}
}  // namespace

std::u32string displayCodePoints(std::string_view utf8) {
    std::u32string points;
    for (size_t i = 0; i < utf8.size();) {
        char32_t point = 0;
        const size_t length = sequenceLength(utf8, i, point);
        if (length == 0) {
            points += kReplacement;
            // Only one byte is skipped, so a good character after a broken sequence survives: E2
            // 82 41 gives two replacements and then "A".
            ++i;
            continue;
        }
        i += length;
        if (point < 0x20) {
            // A tab, 0x09, becomes U+2409.
            point += 0x2400;
        } else if (point == 0x7F) {
            point = 0x2421;
        } else if (point == 0xFFFE || point == 0xFFFF) {
            point = kReplacement;
        }
        points += point;
    }
    return points;
}

std::string encodeUtf8(const std::u32string& text) {
    std::string out;
    // The limits are the first values that need two, three and four bytes, so each point takes the
    // shortest form, the one sequenceLength accepts.
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
