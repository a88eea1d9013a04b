// Shell-escape quoting: plain where safe, single quotes around the rest, $'...' for controls.
#include "text/quote.h"

#include <cstdint>

namespace {
bool isPlainAscii(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '%':
        case '+':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case '=':
        case '@':
        case '_':
            return true;
        default:
            return false;
    }
}

// Characters that show nothing, show as a plain space, or reorder the text around them: in a
// message they would hide what was typed or make it read differently.
bool isHidden(uint32_t code) {
    struct Span {
        uint32_t first, last;
    };
    static constexpr Span kHidden[] = {
        {0x00A0, 0x00A0},    // no-break space
        {0x00AD, 0x00AD},    // soft hyphen
        {0x034F, 0x034F},    // combining grapheme joiner
        {0x061C, 0x061C},    // Arabic letter mark
        {0x115F, 0x1160},    // Hangul fillers
        {0x17B4, 0x17B5},    // Khmer inherent vowels
        {0x180B, 0x180F},    // Mongolian variation selectors and vowel separator
        {0x2000, 0x200F},    // spaces of other widths, zero width characters, marks of direction
        {0x2028, 0x202F},    // line and paragraph separators, embeddings and overrides
        {0x205F, 0x206F},    // medium space, invisible operators, isolates
        {0x3000, 0x3000},    // ideographic space
        {0x3164, 0x3164},    // Hangul filler
        {0xFE00, 0xFE0F},    // variation selectors
        {0xFEFF, 0xFEFF},    // zero width no-break space, byte order mark
        {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
        {0xFFF9, 0xFFFB},    // interlinear annotation
        {0x1BCA0, 0x1BCA3},  // shorthand format controls
        {0x1D173, 0x1D17A},  // musical format controls
        {0xE0000, 0xE0FFF},  // tags, variation selectors supplement
    };
    for (const Span& span : kHidden) {
        if (code >= span.first && code <= span.last) return true;
    }
    return false;
}

// Length of the printable UTF-8 character of two or more bytes at text[i], or 0 when the bytes
// there are not one (invalid, overlong, a surrogate, beyond U+10FFFF, or a C1 control).
size_t printableUtf8Length(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3Fu);
    }
    const uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code < 0xA0) return 0;  // C1 controls steer terminals as the ASCII ones do
    if (isHidden(code)) return 0;
    return length;
}

void appendEscaped(std::string& out, unsigned char c) {
    out += "$'\\";
    switch (c) {
        case '\a':
            out += 'a';
            break;
        case '\b':
            out += 'b';
            break;
        case '\t':
            out += 't';
            break;
        case '\n':
            out += 'n';
            break;
        case '\v':
            out += 'v';
            break;
        case '\f':
            out += 'f';
            break;
        case '\r':
            out += 'r';
            break;
        default:
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
            break;
    }
    out += '\'';
}
}  // namespace

std::string shellQuote(std::string_view text) {
    bool plain = !text.empty();
    for (size_t i = 0; i < text.size() && plain;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            plain = isPlainAscii(c);
            ++i;
        } else {
            const size_t length = printableUtf8Length(text, i);
            plain = length > 0;
            i += length;
        }
    }
    if (plain) return std::string(text);

    // Runs of printable text go inside single quotes; each escaped byte closes the quotes,
    // stands as $'\..' and opens them again.
    std::string out = "'";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        bool printable = c >= 0x20 && c < 0x7F;
        if (c >= 0x80) {
            length = printableUtf8Length(text, i);
            printable = length > 0;
            if (length == 0) length = 1;
        }
        if (c == '\'') {
            out += "'\\''";
        } else if (printable) {
            out.append(text.substr(i, length));
        } else {
            out += '\'';
            appendEscaped(out, c);
            out += '\'';
        }
        i += length;
    }
    out += '\'';
    return out;
}

std::string quoteExcerpt(std::string_view text, size_t limit) {
    if (text.size() <= limit) return shellQuote(text);
    size_t cut = limit;
    // Back to the start of a character, so that no character is cut in two.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return shellQuote(text.substr(0, cut)) + "…";
}
