// Turns the bytes a terminal sends for one key press into one key event record, the key named
// with its modifiers, and that record into the key codes of the old keyboard.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// The scan code after the 0 of a cursor, editing or function key that is not known here, and the
// one code of a character beyond Latin-1. No letter and no menu choice: toupper leaves it alone.
constexpr unsigned char kUnknownKey = 255;

// A key press, named, with its modifiers kept, for programs that tell Shift+Up from Up (the old
// keyboard's codes below drop Shift from a cursor key). The window's keys and the terminal's bytes
// both become one of these.
enum class KeyName {
    character,  // `character` holds the code, as decodeKey gives it
    enter,
    escape,
    backspace,
    tab,
    up,
    down,
    left,
    right,
    home,
    end,
    pageUp,
    pageDown,
    insert,
    del,
    centre,    // the keypad's 5 with Num Lock off
    function,  // `function` holds 1 to 12
    unknown,
};

// Modifier bits, as xterm counts them in a sequence's parameter less one.
constexpr unsigned kShiftKey = 1, kAltKey = 2, kCtrlKey = 4;

struct KeyPress {
    KeyName name = KeyName::unknown;
    unsigned char character = 0;  // 1 to 26 for Ctrl with a letter, 0 for Ctrl+Space
    int function = 0;
    unsigned modifiers = 0;  // kShiftKey | kAltKey | kCtrlKey; Meta counts as Alt
};

struct DecodedKeyPress {
    std::size_t consumed = 0;  // bytes of the input that made up the key; 0: not complete
    KeyPress key;
};

// Decodes the key that starts `input` (not empty). With `final` false, a prefix that may still
// grow into a longer sequence (a lone Esc, an unfinished escape sequence or UTF-8 character) gives
// consumed 0: wait a moment for more bytes and call again. With `final` true nothing more will
// come, and the bytes at hand decide: a lone Esc is Esc, Esc and one byte is Esc alone (the byte
// stays for the next key), an unfinished sequence is consumed whole as an unknown key.
//
// Escape sequences (xterm, VT and the Linux console: ESC [ and ESC O with parameters) name the
// key and keep every modifier: ESC [ 1 ; 2 A is Up with Shift, ESC [ 5 ; 5 ~ PgUp with Ctrl,
// ESC O P F1, ESC [ Z Tab with Shift; a sequence not known is unknown. The application keypad's
// sequences give the key's one character (ESC O M is Enter). Enter (13), Esc (27), Backspace (8
// and 127) and Tab (9) are named; a NUL byte (Ctrl+Space) is character 0. A UTF-8 character is
// one character: its code point up to 255, kUnknownKey beyond; a byte that starts no valid
// character is its own. Every other byte is the character of its code: Ctrl+C is character 3.
DecodedKeyPress decodeKeyPress(std::string_view input, bool final);

// One key press as the old keyboard's codes: one code, or two (0, then the scan code).
struct DecodedKey {
    std::size_t consumed = 0;  // as DecodedKeyPress's
    int count = 0;
    unsigned char codes[2] = {0, 0};
};

// The old keyboard's codes of a key press, wherever it was typed. Enter 13, Esc 27, Backspace 8,
// Tab 9, a character its code (Ctrl with a letter 1 to 26), Ctrl+Space 0, 3; 0 and the scan code
// for the rest: Up 72, Down 80, Left 75, Right 77, Home 71, End 79, PgUp 73, PgDn 81, Ins 82,
// Del 83, keypad centre 76, F1-F10 59-68, F11 133, F12 134, Shift+Tab 15. With a modifier the
// old keyboard's codes for it: Shift+F1-F10 84-93, Ctrl+F1-F10 94-103, Alt+F1-F10 104-113,
// Shift/Ctrl/Alt+F11 135/137/139, F12 136/138/140; Ctrl+Left 115, Right 116, End 117, PgDn 118,
// Home 119, PgUp 132, Up 141, centre 143, Down 145, Ins 146, Del 147; Alt+Home 151, Up 152,
// PgUp 153, Left 155, Right 157, End 159, Down 160, PgDn 161, Ins 162, Del 163 (Ctrl wins over
// Alt; Shift leaves a cursor key as it is). An unknown key is 0, kUnknownKey.
DecodedKey keyCodes(const KeyPress& key);

// The key that starts `input` as decodeKeyPress takes it, in the old keyboard's codes.
DecodedKey decodeKey(std::string_view input, bool final);

}  // namespace console
