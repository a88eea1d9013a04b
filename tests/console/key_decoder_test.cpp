// The key decoder: the bytes terminals send for one key press against the old keyboard's codes.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::decodeKey;
using console::kUnknownKey;

// One table row: the bytes waiting to be decoded and what decodeKey must make of the key at their
// start. The bytes are a std::string because a key may be a zero byte, which a plain literal would
// lose; the Ctrl+Space row therefore gives its length explicitly.
struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;  // of the first key
    // Bytes that belong to that first key; the rest must stay for the next call, so "ab" gives 1.
    std::size_t consumed;
};

// Only the first `count` entries of `codes` belong to the key. Copying just those lets one
// comparison check both the number of codes and their values.
std::vector<int> codesOf(const console::DecodedKey& key) {
    return std::vector<int>(key.codes, key.codes + key.count);
}

// Complete keys: decoded at once, without waiting for more bytes.
TEST(KeyDecoder, CompleteKeys) {
    // Two forms of unknown are told apart below: {0, u} for an escape sequence without a key, {u}
    // alone for a well-formed character without a code, such as the euro sign.
    const int u = kUnknownKey;
    // A leading 0 marks a special key, its second code says which: Up is {0, 72}. Ctrl+Up, Esc [ 1
    // ; 5 A, is one key of 6 bytes. Bytes that break a sequence off are left over: in "\x1b[1\x03"
    // the first 3 are consumed and Ctrl+C remains. Malformed UTF-8 gives up its first byte alone,
    // so "\xe9x" yields 0xe9 and leaves the x. In new rows, a hex escape swallows any hex digits
    // after it, so split the literal there.
    const KeyCase cases[] = {
        {"letter", "a", {'a'}, 1},
        {"Enter", "\r", {13}, 1},
        {"Tab", "\t", {9}, 1},
        {"Backspace", "\x7f", {8}, 1},
        {"Ctrl+H", "\b", {8}, 1},
        {"Ctrl+C", "\x03", {3}, 1},
        {"Ctrl+Z", "\x1a", {26}, 1},
        {"Ctrl+S", "\x13", {19}, 1},
        {"Ctrl+Space", std::string(1, '\0'), {0, 3}, 1},
        {"only the first key", "ab", {'a'}, 1},
        {"Up", "\x1b[A", {0, 72}, 3},
        {"Down", "\x1b[B", {0, 80}, 3},
        {"Right", "\x1b[C", {0, 77}, 3},
        {"Left", "\x1b[D", {0, 75}, 3},
        {"Home", "\x1b[H", {0, 71}, 3},
        {"End", "\x1b[F", {0, 79}, 3},
        {"keypad centre", "\x1b[E", {0, 76}, 3},
        {"Up, cursor application mode", "\x1bOA", {0, 72}, 3},
        {"Home, cursor application mode", "\x1bOH", {0, 71}, 3},
        {"Home, VT220", "\x1b[1~", {0, 71}, 4},
        {"Ins", "\x1b[2~", {0, 82}, 4},
        {"Del", "\x1b[3~", {0, 83}, 4},
        {"End, VT220", "\x1b[4~", {0, 79}, 4},
        {"PgUp", "\x1b[5~", {0, 73}, 4},
        {"PgDn", "\x1b[6~", {0, 81}, 4},
        {"Home, rxvt", "\x1b[7~", {0, 71}, 4},
        {"End, rxvt", "\x1b[8~", {0, 79}, 4},
        {"F1", "\x1bOP", {0, 59}, 3},
        {"F2", "\x1bOQ", {0, 60}, 3},
        {"F3", "\x1bOR", {0, 61}, 3},
        {"F4", "\x1bOS", {0, 62}, 3},
        {"F1, VT220", "\x1b[11~", {0, 59}, 5},
        {"F4, VT220", "\x1b[14~", {0, 62}, 5},
        {"F5", "\x1b[15~", {0, 63}, 5},
        {"F6", "\x1b[17~", {0, 64}, 5},
        {"F10", "\x1b[21~", {0, 68}, 5},
        {"F11", "\x1b[23~", {0, 133}, 5},
        {"F12", "\x1b[24~", {0, 134}, 5},
        {"F1, Linux console", "\x1b[[A", {0, 59}, 4},
        {"F5, Linux console", "\x1b[[E", {0, 63}, 4},
        {"Shift+Tab", "\x1b[Z", {0, 15}, 3},
        {"Shift+Up", "\x1b[1;2A", {0, 72}, 6},
        {"Ctrl+Up", "\x1b[1;5A", {0, 141}, 6},
        {"Alt+Up", "\x1b[1;3A", {0, 152}, 6},
        {"Meta+Up", "\x1b[1;9A", {0, 152}, 6},
        {"Ctrl+Alt+Left", "\x1b[1;7D", {0, 115}, 6},
        {"Ctrl+Right", "\x1b[1;5C", {0, 116}, 6},
        {"Alt+PgDn", "\x1b[6;3~", {0, 161}, 6},
        {"Ctrl+Del", "\x1b[3;5~", {0, 147}, 6},
        {"Shift+F1", "\x1b[1;2P", {0, 84}, 6},
        {"Ctrl+F1, old form", "\x1bO5P", {0, 94}, 4},
        {"Alt+F10", "\x1b[21;3~", {0, 113}, 7},
        {"Shift+F12", "\x1b[24;2~", {0, 136}, 7},
        {"Ctrl+F11", "\x1b[23;5~", {0, 137}, 7},
        {"Ctrl+PgUp, rxvt", "\x1b[5^", {0, 132}, 4},
        {"keypad Enter", "\x1bOM", {13}, 3},
        {"keypad 7", "\x1bOw", {'7'}, 3},
        {"keypad minus", "\x1bOm", {'-'}, 3},
        {"unknown final", "\x1b[q", {0, u}, 3},
        {"unknown number", "\x1b[99~", {0, u}, 5},
        {"F13", "\x1b[25~", {0, u}, 5},
        {"private marker", "\x1b[?1;2c", {0, u}, 7},
        {"sub-parameters", "\x1b[1:2A", {0, u}, 6},
        {"with intermediate", "\x1b[1 q", {0, u}, 5},
        {"Linux console, unknown", "\x1b[[Z", {0, u}, 4},
        {"unknown, application mode", "\x1bOz", {0, u}, 3},
        {"followed by a key", "\x1b[Ax", {0, 72}, 3},
        {"Esc then a letter", "\x1bx", {27}, 1},
        {"Esc Esc", "\x1b\x1b", {27}, 1},
        {"cut by a control byte", "\x1b[1\x03", {0, u}, 3},
        {"e acute", "\xc3\xa9", {0xe9}, 2},
        {"non-breaking space", "\xc2\xa0", {0xa0}, 2},
        {"euro sign", "\xe2\x82\xac", {u}, 3},
        {"emoji", "\xf0\x9f\x98\x80", {u}, 4},
        {"Latin-1 byte, then a letter", "\xe9x", {0xe9}, 1},
        {"overlong", "\xe0\x80\x80", {0xe0}, 1},
        {"stray continuation", "\x80", {0x80}, 1},
        {"no lead", "\xff", {0xff}, 1},
    };
    for (const auto& c : cases) {
        // A complete key must decode alike whether or not more bytes may follow; `final` matters
        // only for prefixes.
        for (const bool final : {false, true}) {
            const auto key = decodeKey(c.bytes, final);
            EXPECT_EQ(codesOf(key), c.codes) << c.name << (final ? ", final" : "");
            EXPECT_EQ(key.consumed, c.consumed) << c.name << (final ? ", final" : "");
        }
    }
}

// Prefixes of longer keys: wait while more may come, decide with what is there when nothing does.
TEST(KeyDecoder, PrefixesWaitThenDecide) {
    const int u = kUnknownKey;
    // With nothing more to come, Esc alone or with just [ or O counts as the Esc key, and the
    // second byte stays for the next call. Once a parameter or a second [ has arrived, the whole
    // piece is consumed as one unknown key: "\x1b[1;5" takes all 5 bytes.
    const KeyCase cases[] = {
        {"lone Esc", "\x1b", {27}, 1},
        {"Alt+[", "\x1b[", {27}, 1},
        {"Alt+Shift+O", "\x1bO", {27}, 1},
        {"unfinished parameters", "\x1b[1;5", {0, u}, 5},
        {"unfinished tilde key", "\x1b[2", {0, u}, 3},
        {"unfinished Linux console key", "\x1b[[", {0, u}, 3},
        {"unfinished application keypad key", "\x1bO5", {0, u}, 3},
        {"half a character", "\xc3", {0xc3}, 1},
        {"two thirds of a character", "\xe2\x82", {0xe2}, 1},
    };
    for (const auto& c : cases) {
        // Zero bytes consumed is the decoder's way of asking for more input.
        EXPECT_EQ(decodeKey(c.bytes, false).consumed, 0u) << c.name;
        const auto key = decodeKey(c.bytes, true);
        EXPECT_EQ(codesOf(key), c.codes) << c.name;
        EXPECT_EQ(key.consumed, c.consumed) << c.name;
    }
}

// Parameters that never reach a final byte must not keep the decoder waiting, so it has to decide
// even though `final` is false. Where it cuts is left open: anywhere from 3 to all 102 bytes
// passes.
TEST(KeyDecoder, EndlessSequenceIsCutAndConsumed) {
    const std::string endless = "\x1b[" + std::string(100, '1');
    const auto key = decodeKey(endless, false);
    EXPECT_EQ(codesOf(key), (std::vector<int>{0, kUnknownKey}));
    EXPECT_GT(key.consumed, 2u);
    EXPECT_LE(key.consumed, endless.size());
}

// Guarantees progress: whatever the byte, a final call consumes it and yields a key, so a reading
// loop cannot stall. The count is only bounded below because a zero byte gives two codes, {0, 3}.
TEST(KeyDecoder, EveryByteAloneIsOneKeyWhenFinal) {
    for (int b = 0; b < 256; ++b) {
        const auto key = decodeKey(std::string(1, static_cast<char>(b)), true);
        EXPECT_EQ(key.consumed, 1u) << b;
        EXPECT_GE(key.count, 1) << b;
    }
}

}  // namespace
