// Key presses with modifiers from the terminal's bytes, beside the old key codes.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using console::KeyName;

struct PressCase {
    std::string bytes;
    bool final;
    size_t consumed;
    KeyName name;
    unsigned modifiers;
    int extra;  // the character, or the function key's number
};

constexpr unsigned S = console::kShiftKey, A = console::kAltKey, C = console::kCtrlKey;

TEST(KeyPress, NamesKeysAndKeepsModifiers) {
    const PressCase cases[] = {
        {"\x1b[A", false, 3, KeyName::up, 0, 0},
        {"\x1bOA", false, 3, KeyName::up, 0, 0},
        {"\x1b[1;2A", false, 6, KeyName::up, S, 0},
        {"\x1b[1;2B", false, 6, KeyName::down, S, 0},
        {"\x1b[1;2C", false, 6, KeyName::right, S, 0},
        {"\x1b[1;2D", false, 6, KeyName::left, S, 0},
        {"\x1b[1;5D", false, 6, KeyName::left, C, 0},
        {"\x1b[1;3C", false, 6, KeyName::right, A, 0},
        {"\x1b[1;9C", false, 6, KeyName::right, A, 0},  // Meta counts as Alt
        {"\x1b[1;8A", false, 6, KeyName::up, S | A | C, 0},
        {"\x1bO2A", false, 4, KeyName::up, S, 0},  // old form: the modifier alone
        {"\x1b[H", false, 3, KeyName::home, 0, 0},
        {"\x1b[F", false, 3, KeyName::end, 0, 0},
        {"\x1b[5;5~", false, 6, KeyName::pageUp, C, 0},
        {"\x1b[6~", false, 4, KeyName::pageDown, 0, 0},
        {"\x1b[2~", false, 4, KeyName::insert, 0, 0},
        {"\x1b[3;2~", false, 6, KeyName::del, S, 0},
        {"\x1b[7^", false, 4, KeyName::home, C, 0},  // rxvt
        {"\x1bOP", false, 3, KeyName::function, 0, 1},
        {"\x1b[15~", false, 5, KeyName::function, 0, 5},
        {"\x1b[24;2~", false, 7, KeyName::function, S, 12},
        {"\x1b[[C", false, 4, KeyName::function, 0, 3},  // Linux console
        {"\x1b[Z", false, 3, KeyName::tab, S, 0},
        {"\x1b[E", false, 3, KeyName::centre, 0, 0},
        {"\x1bOM", false, 3, KeyName::enter, 0, 0},
        {"\x1b[99~", false, 5, KeyName::unknown, 0, 0},
        {"\x1b[1;2Q", false, 6, KeyName::function, S, 2},
        {"\x1b", true, 1, KeyName::escape, 0, 0},
        {"\x1bq", false, 1, KeyName::escape, 0, 0},  // Esc, then q on its own
        {"\r", false, 1, KeyName::enter, 0, 0},
        {"\t", false, 1, KeyName::tab, 0, 0},
        {"\x7f", false, 1, KeyName::backspace, 0, 0},
        {"s", false, 1, KeyName::character, 0, 's'},
        {"[x", false, 1, KeyName::character, 0, '['},
        {"\x03", false, 1, KeyName::character, 0, 3},
        {"\xc3\xa9", false, 2, KeyName::character, 0, 0xe9},
        {"\x1b[1;2", false, 0, KeyName::unknown, 0, 0},  // not complete yet
        {"\x1b", false, 0, KeyName::unknown, 0, 0},
    };
    for (const PressCase& c : cases) {
        const auto decoded = console::decodeKeyPress(c.bytes, c.final);
        const std::string label = "bytes " + testing::PrintToString(c.bytes);
        EXPECT_EQ(decoded.consumed, c.consumed) << label;
        if (c.consumed == 0) continue;
        EXPECT_EQ(decoded.key.name, c.name) << label;
        EXPECT_EQ(decoded.key.modifiers, c.modifiers) << label;
        if (c.name == KeyName::character) {
            EXPECT_EQ(decoded.key.character, c.extra) << label;
        }
        if (c.name == KeyName::function) {
            EXPECT_EQ(decoded.key.function, c.extra) << label;
        }
    }
}

// F1, which shows the viewer's list of keys, as each terminal sends it: the same key press.
TEST(KeyPress, F1AsEveryTerminalSendsIt) {
    const PressCase cases[] = {
        {"\x1bOP", false, 3, KeyName::function, 0, 1},      // xterm, foot, kitty, VTE
        {"\x1b[11~", false, 5, KeyName::function, 0, 1},    // VT220, rxvt, PuTTY
        {"\x1b[P", false, 3, KeyName::function, 0, 1},      // kitty's key protocol
        {"\x1b[1P", false, 4, KeyName::function, 0, 1},     // CSI 1 P
        {"\x1b[1;1P", false, 6, KeyName::function, 0, 1},   // with an empty modifier
        {"\x1b[[A", false, 4, KeyName::function, 0, 1},     // the Linux console
        {"\x1b[1;2P", false, 6, KeyName::function, S, 1},   // xterm, foot, kitty: Shift
        {"\x1b[1;5P", false, 6, KeyName::function, C, 1},   // Ctrl
        {"\x1bO2P", false, 4, KeyName::function, S, 1},     // old xterm: Shift
        {"\x1b[11;3~", false, 7, KeyName::function, A, 1},  // VT220 style with Alt
        {"\x1b[11^", false, 5, KeyName::function, C, 1},    // rxvt: Ctrl
        {"\x1bOPs", false, 3, KeyName::function, 0, 1},     // and a key after it
        {"\x1bO", false, 0, KeyName::unknown, 0, 0},        // not complete yet
        {"\x1b[1", false, 0, KeyName::unknown, 0, 0},
    };
    for (const PressCase& c : cases) {
        const auto decoded = console::decodeKeyPress(c.bytes, c.final);
        const std::string label = "bytes " + testing::PrintToString(c.bytes);
        EXPECT_EQ(decoded.consumed, c.consumed) << label;
        if (c.consumed == 0) continue;
        EXPECT_EQ(decoded.key.name, c.name) << label;
        EXPECT_EQ(decoded.key.modifiers, c.modifiers) << label;
        EXPECT_EQ(decoded.key.function, c.extra) << label;
    }
}

// Whatever the bytes, the richer decoding takes exactly the bytes the old one takes, so both can
// read the same stream.
TEST(KeyPress, ConsumesWhatTheOldDecoderConsumes) {
    const std::string samples[] = {
        "\x1b[1;2A", "\x1b[",        "\x1b[1;2",           "\x1bO",      "\x1b[[",    "\x1b[\x01",
        "\xe2\x82",  "\xe2\x82\xac", std::string(1, '\0'), "\x1b\x1b[A", "\x1b[?1;2c"};
    for (const std::string& s : samples) {
        for (const bool final : {false, true}) {
            EXPECT_EQ(console::decodeKeyPress(s, final).consumed,
                      console::decodeKey(s, final).consumed)
                << testing::PrintToString(s) << (final ? " final" : "");
        }
    }
}

}  // namespace
