// Escape sequences, Backspace and UTF-8 characters to key presses, and key presses to the old
// keyboard's key codes.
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

unsigned modifiersOf(int parameter) {
    const int bits = parameter >= 1 && parameter <= 16 ? parameter - 1 : 0;
    return static_cast<unsigned>((bits & kShift) | ((bits & (kAlt | kMeta)) != 0 ? kAlt : 0) |
                                 (bits & kCtrl));
}

DecodedKeyPress decoded(std::size_t consumed, const KeyPress& key) {
    DecodedKeyPress result;
    result.consumed = consumed;
    result.key = key;
    return result;
}

KeyPress named(KeyName name, unsigned modifiers = 0, int function = 0) {
    KeyPress key;
    key.name = name;
    key.modifiers = name == KeyName::unknown ? 0 : modifiers;
    key.function = function;
    return key;
}

// The key of one byte or character code: the four with names of their own, else the character.
KeyPress ofCode(unsigned char code) {
    switch (code) {
        case 13:
            return named(KeyName::enter);
        case 27:
            return named(KeyName::escape);
        case 8:
            return named(KeyName::backspace);
        case 9:
            return named(KeyName::tab);
        default:
            break;
    }
    KeyPress key;
    key.name = KeyName::character;
    key.character = code;
    return key;
}

DecodedKeyPress oneCode(std::size_t consumed, unsigned char code) {
    return decoded(consumed, ofCode(code));
}

DecodedKeyPress unknownKey(std::size_t consumed) {
    return decoded(consumed, named(KeyName::unknown));
}

// The keys named by the final letter of ESC [ or ESC O.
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

// The keys of ESC [ n ~, by n (VT220 style; 7 and 8 are rxvt's Home and End).
KeyPress tildePress(int n, unsigned modifiers) {
    static constexpr KeyName kNames[] = {KeyName::unknown,  KeyName::home, KeyName::insert,
                                         KeyName::del,      KeyName::end,  KeyName::pageUp,
                                         KeyName::pageDown, KeyName::home, KeyName::end};
    constexpr int kNamed = sizeof kNames / sizeof kNames[0];
    if (n >= 0 && n < kNamed) return named(kNames[n], modifiers);
    // F1-F5 are 11-15, F6-F10 17-21, F11 and F12 23 and 24.
    static constexpr int kFunctions[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int i = 0; i < 12; ++i) {
        if (kFunctions[i] == n) return named(KeyName::function, modifiers, i + 1);
    }
    return named(KeyName::unknown);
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

DecodedKeyPress decodeControlSequence(std::string_view seq) {
    const char final = seq.back();
    std::vector<int> numbers;
    if (!parseParameters(seq.substr(2, seq.size() - 3), numbers)) return unknownKey(seq.size());
    const int key = parameterOr(numbers, 0, 0);
    switch (final) {
        case '~':
            return decoded(seq.size(), tildePress(key, modifiersOf(parameterOr(numbers, 1, 1))));
        case '^':  // rxvt: Ctrl, Ctrl+Shift
            return decoded(seq.size(), tildePress(key, kCtrlKey));
        case '@':
            return decoded(seq.size(), tildePress(key, kCtrlKey | kShiftKey));
        default:
            return decoded(seq.size(), letterPress(final, modifiersOf(parameterOr(numbers, 1, 1))));
    }
}

DecodedKeyPress decodeSingleShift(std::string_view seq) {
    const char final = seq.back();
    std::vector<int> numbers;
    if (!parseParameters(seq.substr(2, seq.size() - 3), numbers)) return unknownKey(seq.size());
    // The application keypad: Enter, the operators, the digits and '='.
    if (final == 'M') return oneCode(seq.size(), 13);
    if (final == 'X') return oneCode(seq.size(), '=');
    if (final >= 'j' && final <= 'y') {
        return oneCode(seq.size(), static_cast<unsigned char>("*+,-./0123456789"[final - 'j']));
    }
    // Old forms put the modifier alone (ESC O 5 P); newer ones after a 1 (ESC O 1 ; 5 P).
    const int modifier = numbers.empty() ? 1 : parameterOr(numbers, numbers.size() - 1, 1);
    return decoded(seq.size(), letterPress(final, modifiersOf(modifier)));
}

DecodedKeyPress decodeEscape(std::string_view input, bool final) {
    if (input.size() == 1) return final ? oneCode(1, kEsc) : DecodedKeyPress{};
    const char kind = input[1];
    if (kind != '[' && kind != 'O') return oneCode(1, kEsc);  // Esc, then that byte on its own
    if (input.size() == 2) return final ? oneCode(1, kEsc) : DecodedKeyPress{};
    if (kind == '[' && input[2] == '[') {  // Linux console: ESC [ [ A to E are F1 to F5
        if (input.size() == 3) return final ? unknownKey(3) : DecodedKeyPress{};
        const char c = input[3];
        return c >= 'A' && c <= 'E' ? decoded(4, named(KeyName::function, 0, c - 'A' + 1))
                                    : unknownKey(4);
    }
    bool broken = false;
    const std::size_t end = sequenceEnd(input.substr(0, kLongestSequence), broken);
    if (broken) return unknownKey(end);
    if (end == 0) {
        if (final || input.size() >= kLongestSequence) {
            return unknownKey(std::min(input.size(), kLongestSequence));
        }
        return DecodedKeyPress{};
    }
    const std::string_view seq = input.substr(0, end);
    return kind == '[' ? decodeControlSequence(seq) : decodeSingleShift(seq);
}

bool isContinuation(unsigned char c) {
    return (c & 0xc0) == 0x80;
}

// A UTF-8 character starting with `lead` (0xc2 to 0xf4); a lead that starts no valid character
// is a code of its own (a terminal in Latin-1 sends such bytes alone).
DecodedKeyPress decodeUtf8(std::string_view input, bool final) {
    const auto lead = static_cast<unsigned char>(input[0]);
    const std::size_t length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range, narrower for some leads
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
    unsigned long codePoint = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == input.size()) return final ? oneCode(1, lead) : DecodedKeyPress{};
        const auto c = static_cast<unsigned char>(input[i]);
        if (!isContinuation(c) || (i == 1 && (c < low || c > high))) return oneCode(1, lead);
        codePoint = (codePoint << 6) | (c & 0x3fu);
    }
    return oneCode(length, codePoint <= 0xff ? static_cast<unsigned char>(codePoint) : kUnknownKey);
}

// The old keyboard's codes for the named keys that give two.
ExtendedKey extendedKey(const KeyPress& key) {
    switch (key.name) {
        case KeyName::up:
            return kUp;
        case KeyName::down:
            return kDown;
        case KeyName::left:
            return kLeft;
        case KeyName::right:
            return kRight;
        case KeyName::home:
            return kHome;
        case KeyName::end:
            return kEnd;
        case KeyName::pageUp:
            return kPgUp;
        case KeyName::pageDown:
            return kPgDn;
        case KeyName::insert:
            return kIns;
        case KeyName::del:
            return kDel;
        case KeyName::centre:
            return kCentre;
        case KeyName::function:
            return key.function >= 1 && key.function <= 12 ? functionKey(key.function) : kUnknown;
        default:
            return kUnknown;
    }
}

DecodedKey codes(int count, unsigned char first, unsigned char second = 0) {
    DecodedKey key;
    key.count = count;
    key.codes[0] = first;
    key.codes[1] = second;
    return key;
}

}  // namespace

DecodedKeyPress decodeKeyPress(std::string_view input, bool final) {
    const auto first = static_cast<unsigned char>(input[0]);
    if (first == kEsc) return decodeEscape(input, final);
    if (first == 127) return oneCode(1, 8);
    if (first >= 0xc2 && first <= 0xf4) return decodeUtf8(input, final);
    return oneCode(1, first);
}

DecodedKey keyCodes(const KeyPress& key) {
    const bool shift = (key.modifiers & kShiftKey) != 0;
    switch (key.name) {
        case KeyName::character:
            // Ctrl+Space: the old keyboard's 0 and 3.
            return key.character == 0 ? codes(2, 0, 3) : codes(1, key.character);
        case KeyName::enter:
            return codes(1, 13);
        case KeyName::escape:
            return codes(1, 27);
        case KeyName::backspace:
            return codes(1, 8);
        case KeyName::tab:
            return shift ? codes(2, 0, kBackTab.plain) : codes(1, 9);
        default:
            break;
    }
    return codes(2, 0,
                 extendedKey(key).code(shift, (key.modifiers & kCtrlKey) != 0,
                                       (key.modifiers & kAltKey) != 0));
}

DecodedKey decodeKey(std::string_view input, bool final) {
    const DecodedKeyPress press = decodeKeyPress(input, final);
    if (press.consumed == 0) return DecodedKey{};
    DecodedKey key = keyCodes(press.key);
    key.consumed = press.consumed;
    return key;
}

}  // namespace console
