// The window's SDL keys to key presses: one table of scancodes.
#include "window/window_keys.h"

namespace {
using console::KeyName;

// One row of a lookup table. `function` carries the number of an F key and is 0 in rows for other
// keys, where `name` alone identifies the key.
struct NamedScancode {
    SDL_Scancode scancode;
    KeyName name;
    int function;
};

constexpr NamedScancode kNamedKeys[] = {
    {SDL_SCANCODE_UP, KeyName::up, 0},
    {SDL_SCANCODE_DOWN, KeyName::down, 0},
    {SDL_SCANCODE_LEFT, KeyName::left, 0},
    {SDL_SCANCODE_RIGHT, KeyName::right, 0},
    {SDL_SCANCODE_HOME, KeyName::home, 0},
    {SDL_SCANCODE_END, KeyName::end, 0},
    {SDL_SCANCODE_PAGEUP, KeyName::pageUp, 0},
    {SDL_SCANCODE_PAGEDOWN, KeyName::pageDown, 0},
    {SDL_SCANCODE_INSERT, KeyName::insert, 0},
    {SDL_SCANCODE_DELETE, KeyName::del, 0},
    {SDL_SCANCODE_RETURN, KeyName::enter, 0},
    {SDL_SCANCODE_RETURN2, KeyName::enter, 0},
    {SDL_SCANCODE_KP_ENTER, KeyName::enter, 0},
    {SDL_SCANCODE_ESCAPE, KeyName::escape, 0},
    {SDL_SCANCODE_BACKSPACE, KeyName::backspace, 0},
    {SDL_SCANCODE_TAB, KeyName::tab, 0},
    {SDL_SCANCODE_F1, KeyName::function, 1},
    {SDL_SCANCODE_F2, KeyName::function, 2},
    {SDL_SCANCODE_F3, KeyName::function, 3},
    {SDL_SCANCODE_F4, KeyName::function, 4},
    {SDL_SCANCODE_F5, KeyName::function, 5},
    {SDL_SCANCODE_F6, KeyName::function, 6},
    {SDL_SCANCODE_F7, KeyName::function, 7},
    {SDL_SCANCODE_F8, KeyName::function, 8},
    {SDL_SCANCODE_F9, KeyName::function, 9},
    {SDL_SCANCODE_F10, KeyName::function, 10},
    {SDL_SCANCODE_F11, KeyName::function, 11},
    {SDL_SCANCODE_F12, KeyName::function, 12},
};

// The keypad's keys with Num Lock off; with it on they type digits, which arrive as text.
constexpr NamedScancode kKeypadKeys[] = {
    {SDL_SCANCODE_KP_8, KeyName::up, 0},     {SDL_SCANCODE_KP_2, KeyName::down, 0},
    {SDL_SCANCODE_KP_4, KeyName::left, 0},   {SDL_SCANCODE_KP_6, KeyName::right, 0},
    {SDL_SCANCODE_KP_7, KeyName::home, 0},   {SDL_SCANCODE_KP_1, KeyName::end, 0},
    {SDL_SCANCODE_KP_9, KeyName::pageUp, 0}, {SDL_SCANCODE_KP_3, KeyName::pageDown, 0},
    {SDL_SCANCODE_KP_0, KeyName::insert, 0}, {SDL_SCANCODE_KP_PERIOD, KeyName::del, 0},
    {SDL_SCANCODE_KP_5, KeyName::centre, 0},
};

// Each KMOD mask joins the left and right key's bits, so the test is for any bit, not equality:
// left Shift alone sets one of KMOD_SHIFT's two bits and still gives kShiftKey. Lock states such
// as KMOD_NUM are dropped.
unsigned modifiersOf(Uint16 mod) {
    return ((mod & KMOD_SHIFT) != 0 ? console::kShiftKey : 0u) |
           ((mod & KMOD_ALT) != 0 ? console::kAltKey : 0u) |
           ((mod & KMOD_CTRL) != 0 ? console::kCtrlKey : 0u);
}

// Fills in only the name and function number of `press`, so modifiers set beforehand survive a
// match, and a miss leaves `press` as it was.
template <size_t N>
bool named(const NamedScancode (&table)[N], const SDL_Keysym& key, console::KeyPress& press) {
    for (const NamedScancode& entry : table) {
        if (entry.scancode == key.scancode) {
            press.name = entry.name;
            press.function = entry.function;
            return true;
        }
    }
    return false;
}
}  // namespace

// The order matters: keys with a fixed name win whatever the modifiers, then Ctrl with a letter,
// then the keypad. `press` is reset and given its modifiers before the key is known, so it means a
// key only when this returns true.
bool sdlKeyPress(const SDL_Keysym& key, console::KeyPress& press) {
    press = console::KeyPress{};
    press.modifiers = modifiersOf(key.mod);
    if (named(kNamedKeys, key, press)) return true;
    // Ctrl with Alt is AltGr on many layouts, which types text.
    const bool ctrl = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
    // `sym` follows the keyboard layout, unlike the scancodes of the tables, so Ctrl+C is the key
    // that types c there.
    if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) {
        press.name = KeyName::character;
        // The letters' codes run without gaps, so c gives 99 - 97 + 1 = 3, the control character
        // of Ctrl+C.
        press.character = static_cast<unsigned char>(key.sym - SDLK_a + 1);
        return true;
    }
    return (key.mod & KMOD_NUM) == 0 && named(kKeypadKeys, key, press);
}

bool textKeyPress(unsigned char byte, console::KeyPress& press) {
    // Refuses control characters, DEL and the bytes of multi-byte UTF-8: é arrives as 0xC3 and
    // 0xA9, and both give false with `press` untouched.
    if (byte < 0x20 || byte >= 0x7F) return false;
    press = console::KeyPress{};
    press.name = KeyName::character;
    press.character = byte;
    return true;
}
