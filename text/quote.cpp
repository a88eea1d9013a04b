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

// Length of the printable UTF-8 character of two or more bytes at text[i], or 0 when the bytes
// there are not one (invalid, overlong, a surrogate, beyond U+10FFFF, a C1 control, or a space
// or mark that shows as nothing or as an ASCII blank).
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
    // Spaces that look like none or like an ASCII blank, and characters that show nothing, are
    // escaped so that a message shows them.
    const bool invisible = code == 0xA0 || code == 0xAD || (code >= 0x2000 && code <= 0x200F) ||
                           (code >= 0x2028 && code <= 0x202F) ||
                           (code >= 0x205F && code <= 0x2064) || code == 0x3000 || code == 0xFEFF;
    return invisible ? 0 : length;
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
