// Escape sequences, Backspace and UTF-8 characters to the old keyboard's key codes.
#include "console/key_decoder.h"

#include <algorithm>
#include <vector>

#include "console/key_codes.h"

namespace console {
namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr std::size_t kLongestSequence = 32;

// Modifier bits as xterm sends them in a parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

unsigned char codeFor(const ExtendedKey& key, int modifiers) {
    return key.code((modifiers & kShift) != 0, (modifiers & kCtrl) != 0,
                    (modifiers & (kAlt | kMeta)) != 0);
}

int modifiersOf(int parameter) {
    return parameter >= 1 && parameter <= 16 ? parameter - 1 : 0;
}

DecodedKey oneCode(std::size_t consumed, unsigned char code) {
    DecodedKey key;
    key.consumed = consumed;
    key.count = 1;
    key.codes[0] = code;
    return key;
}

DecodedKey twoCodes(std::size_t consumed, unsigned char scanCode) {
    DecodedKey key;
    key.consumed = consumed;
    key.count = 2;
    key.codes[1] = scanCode;
    return key;
}

// The keys named by the final letter of ESC [ or ESC O.
struct LetterKey {
    char final;
    ExtendedKey key;
};
constexpr LetterKey kLetterKeys[] = {{'A', kUp},
                                     {'B', kDown},
                                     {'C', kRight},
                                     {'D', kLeft},
                                     {'E', kCentre},
                                     {'F', kEnd},
                                     {'H', kHome},
                                     {'P', functionKey(1)},
                                     {'Q', functionKey(2)},
                                     {'R', functionKey(3)},
                                     {'S', functionKey(4)},
                                     {'Z', kBackTab}};

bool letterKey(char final, ExtendedKey& key) {
    for (const auto& entry : kLetterKeys) {
        if (entry.final == final) {
            key = entry.key;
            return true;
        }
    }
    return false;
}

// The keys of ESC [ n ~, by n (VT220 style; 7 and 8 are rxvt's Home and End).
constexpr ExtendedKey kTildeKeys[] = {
    kUnknown,       kHome,           kIns,           kDel,
    kEnd,           kPgUp,           kPgDn,          kHome,
    kEnd,           kUnknown,        kUnknown,       functionKey(1),
    functionKey(2), functionKey(3),  functionKey(4), functionKey(5),
    kUnknown,       functionKey(6),  functionKey(7), functionKey(8),
    functionKey(9), functionKey(10), kUnknown,       functionKey(11),
    functionKey(12)};

ExtendedKey tildeKey(int n) {
    constexpr int count = sizeof kTildeKeys / sizeof kTildeKeys[0];
    return n >= 0 && n < count ? kTildeKeys[n] : kUnknown;
}

bool isParameterByte(unsigned char c) {
    return c >= 0x30 && c <= 0x3f;
}
bool isIntermediateByte(unsigned char c) {
    return c >= 0x20 && c <= 0x2f;
}
bool isFinalByte(unsigned char c) {
    return c >= 0x40 && c <= 0x7e;
}

// Decimal numbers separated by ';'; false for anything else (private markers, sub-parameters).
bool parseParameters(std::string_view text, std::vector<int>& numbers) {
    numbers.assign(1, 0);
    bool any = false;
    for (const char c : text) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9') {
            int& n = numbers.back();
            if (n < 10000) n = n * 10 + (c - '0');
            any = true;
        } else {
            return false;
        }
    }
    if (!any && numbers.size() == 1) numbers.clear();
    return true;
}

int parameterOr(const std::vector<int>& numbers, std::size_t i, int fallback) {
    return i < numbers.size() && numbers[i] != 0 ? numbers[i] : fallback;
}

// ESC [ or ESC O and what follows: where the sequence ends, or 0 if it is not complete yet;
// `broken` when a byte that belongs to no sequence ends it early (the byte is not consumed).
std::size_t sequenceEnd(std::string_view input, bool& broken) {
    broken = false;
    std::size_t i = 2;
    while (i < input.size() && isParameterByte(static_cast<unsigned char>(input[i]))) ++i;
    while (i < input.size() && isIntermediateByte(static_cast<unsigned char>(input[i]))) ++i;
    if (i == input.size()) return 0;
    if (!isFinalByte(static_cast<unsigned char>(input[i]))) {
        broken = true;
        return i;
    }
    return i + 1;
}

DecodedKey decodeControlSequence(std::string_view seq) {
    const unsigned char final = static_cast<unsigned char>(seq.back());
    std::vector<int> numbers;
    if (!parseParameters(seq.substr(2, seq.size() - 3), numbers)) {
        return twoCodes(seq.size(), kUnknownKey);
    }
    ExtendedKey key;
    if (final == '~') {
        return twoCodes(seq.size(), codeFor(tildeKey(parameterOr(numbers, 0, 0)),
                                            modifiersOf(parameterOr(numbers, 1, 1))));
    }
    if (final == '^' || final == '@') {  // rxvt: Ctrl, Ctrl+Shift
        return twoCodes(seq.size(), codeFor(tildeKey(parameterOr(numbers, 0, 0)), kCtrl));
    }
    if (letterKey(static_cast<char>(final), key)) {
        return twoCodes(seq.size(), codeFor(key, modifiersOf(parameterOr(numbers, 1, 1))));
    }
    return twoCodes(seq.size(), kUnknownKey);
}

DecodedKey decodeSingleShift(std::string_view seq) {
    const char final = seq.back();
    std::vector<int> numbers;
    if (!parseParameters(seq.substr(2, seq.size() - 3), numbers)) {
        return twoCodes(seq.size(), kUnknownKey);
    }
    // The application keypad: Enter, the operators, the digits and '='.
    if (final == 'M') return oneCode(seq.size(), 13);
    if (final == 'X') return oneCode(seq.size(), '=');
    if (final >= 'j' && final <= 'y') {
        return oneCode(seq.size(), static_cast<unsigned char>("*+,-./0123456789"[final - 'j']));
    }
    ExtendedKey key;
    if (letterKey(final, key)) {
        // Old forms put the modifier alone (ESC O 5 P); newer ones after a 1 (ESC O 1 ; 5 P).
        const int modifier = numbers.empty() ? 1 : parameterOr(numbers, numbers.size() - 1, 1);
        return twoCodes(seq.size(), codeFor(key, modifiersOf(modifier)));
    }
    return twoCodes(seq.size(), kUnknownKey);
}

DecodedKey decodeEscape(std::string_view input, bool final) {
    if (input.size() == 1) return final ? oneCode(1, kEsc) : DecodedKey{};
    const char kind = input[1];
    if (kind != '[' && kind != 'O') return oneCode(1, kEsc);  // Esc, then that byte on its own
    if (input.size() == 2) return final ? oneCode(1, kEsc) : DecodedKey{};
    if (kind == '[' && input[2] == '[') {  // Linux console: ESC [ [ A to E are F1 to F5
        if (input.size() == 3) return final ? twoCodes(3, kUnknownKey) : DecodedKey{};
        const char c = input[3];
        return twoCodes(4, c >= 'A' && c <= 'E' ? functionKey(c - 'A' + 1).plain : kUnknownKey);
    }
    bool broken = false;
    const std::size_t end = sequenceEnd(input.substr(0, kLongestSequence), broken);
    if (broken) return twoCodes(end, kUnknownKey);
    if (end == 0) {
        if (final || input.size() >= kLongestSequence) {
            return twoCodes(std::min(input.size(), kLongestSequence), kUnknownKey);
        }
        return DecodedKey{};
    }
    const std::string_view seq = input.substr(0, end);
    return kind == '[' ? decodeControlSequence(seq) : decodeSingleShift(seq);
}

bool isContinuation(unsigned char c) {
    return (c & 0xc0) == 0x80;
}

// A UTF-8 character starting with `lead` (0xc2 to 0xf4); a lead that starts no valid character
// is a code of its own (a terminal in Latin-1 sends such bytes alone).
DecodedKey decodeUtf8(std::string_view input, bool final) {
    const auto lead = static_cast<unsigned char>(input[0]);
    const std::size_t length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range, narrower for some leads
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
    unsigned long codePoint = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == input.size()) return final ? oneCode(1, lead) : DecodedKey{};
        const auto c = static_cast<unsigned char>(input[i]);
        if (!isContinuation(c) || (i == 1 && (c < low || c > high))) return oneCode(1, lead);
        codePoint = (codePoint << 6) | (c & 0x3fu);
    }
    return oneCode(length, codePoint <= 0xff ? static_cast<unsigned char>(codePoint) : kUnknownKey);
}

}  // namespace

DecodedKey decodeKey(std::string_view input, bool final) {
    const auto first = static_cast<unsigned char>(input[0]);
    if (first == kEsc) return decodeEscape(input, final);
    if (first == 127) return oneCode(1, 8);
    if (first == 0) return twoCodes(1, 3);
    if (first >= 0xc2 && first <= 0xf4) return decodeUtf8(input, final);
    return oneCode(1, first);
}

}  // namespace console

namespace console {
namespace {

KeyPress named(KeyName name, unsigned modifiers = 0, int function = 0) {
    KeyPress key;
    key.name = name;
    key.modifiers = modifiers;
    key.function = function;
    return key;
}

unsigned modifierBits(int parameter) {
    const int bits = modifiersOf(parameter);
    return static_cast<unsigned>((bits & kShift) | ((bits & (kAlt | kMeta)) != 0 ? kAlt : 0) |
                                 (bits & kCtrl));
}

// The final letter of ESC [ or ESC O.
KeyPress letterPress(char final, unsigned modifiers) {
    switch (final) {
        case 'A':
            return named(KeyName::up, modifiers);
        case 'B':
            return named(KeyName::down, modifiers);
        case 'C':
            return named(KeyName::right, modifiers);
        case 'D':
            return named(KeyName::left, modifiers);
        case 'E':
            return named(KeyName::centre, modifiers);
        case 'F':
            return named(KeyName::end, modifiers);
        case 'H':
            return named(KeyName::home, modifiers);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return named(KeyName::function, modifiers, final - 'P' + 1);
        case 'Z':
            return named(KeyName::tab, modifiers | kShiftKey);
        default:
            return named(KeyName::unknown);
    }
}

// The number of ESC [ n ~ (VT220 style; 7 and 8 are rxvt's Home and End).
KeyPress tildePress(int n, unsigned modifiers) {
    static constexpr KeyName kNames[] = {KeyName::unknown,  KeyName::home, KeyName::insert,
                                         KeyName::del,      KeyName::end,  KeyName::pageUp,
                                         KeyName::pageDown, KeyName::home, KeyName::end};
    constexpr int kNamed = sizeof kNames / sizeof kNames[0];
    if (n >= 0 && n < kNamed)
        return named(kNames[n], kNames[n] == KeyName::unknown ? 0 : modifiers);
    // F1-F5 are 11-15, F6-F10 17-21, F11 and F12 23 and 24.
    static constexpr int kFunctions[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int i = 0; i < 12; ++i) {
        if (kFunctions[i] == n) return named(KeyName::function, modifiers, i + 1);
    }
    return named(KeyName::unknown);
}

KeyPress sequencePress(std::string_view seq) {
    if (seq.size() == 4 && seq[1] == '[' && seq[2] == '[') {  // Linux console F1 to F5
        const char c = seq[3];
        return c >= 'A' && c <= 'E' ? named(KeyName::function, 0, c - 'A' + 1)
                                    : named(KeyName::unknown);
    }
    if (seq.size() < 3) return named(KeyName::unknown);
    const char final = seq.back();
    std::vector<int> numbers;
    if (!parseParameters(seq.substr(2, seq.size() - 3), numbers)) return named(KeyName::unknown);
    if (seq[1] == 'O') {
        if (final == 'M') return named(KeyName::enter);
        const int modifier = numbers.empty() ? 1 : parameterOr(numbers, numbers.size() - 1, 1);
        return letterPress(final, modifierBits(modifier));
    }
    if (final == '~') {
        return tildePress(parameterOr(numbers, 0, 0), modifierBits(parameterOr(numbers, 1, 1)));
    }
    if (final == '^') return tildePress(parameterOr(numbers, 0, 0), kCtrlKey);
    if (final == '@') return tildePress(parameterOr(numbers, 0, 0), kCtrlKey | kShiftKey);
    return letterPress(final, modifierBits(parameterOr(numbers, 1, 1)));
}

}  // namespace

DecodedKeyPress decodeKeyPress(std::string_view input, bool final) {
    const DecodedKey base = decodeKey(input, final);
    DecodedKeyPress result;
    result.consumed = base.consumed;
    if (base.consumed == 0) return result;
    if (base.count == 1) {
        switch (base.codes[0]) {
            case 13:
                result.key = named(KeyName::enter);
                break;
            case 27:
                result.key = named(KeyName::escape);
                break;
            case 8:
                result.key = named(KeyName::backspace);
                break;
            case 9:
                result.key = named(KeyName::tab);
                break;
            default:
                result.key.name = KeyName::character;
                result.key.character = base.codes[0];
                break;
        }
        return result;
    }
    if (static_cast<unsigned char>(input[0]) == kEsc && base.consumed >= 3) {
        result.key = sequencePress(input.substr(0, base.consumed));
    }
    return result;
}

}  // namespace console
