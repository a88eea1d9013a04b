// Keys typed into the window, turned into the codes the console's keyboard gives for them.
#include "window/window_keys.h"

#include <iterator>

#include "console/key_codes.h"

namespace {
using console::ExtendedKey;

struct TwoCodeKey {
    SDL_Scancode scancode;
    ExtendedKey key;  // the second code, after 0
};

constexpr TwoCodeKey kTwoCodeKeys[] = {
    {SDL_SCANCODE_UP, console::kUp},
    {SDL_SCANCODE_DOWN, console::kDown},
    {SDL_SCANCODE_LEFT, console::kLeft},
    {SDL_SCANCODE_RIGHT, console::kRight},
    {SDL_SCANCODE_HOME, console::kHome},
    {SDL_SCANCODE_END, console::kEnd},
    {SDL_SCANCODE_PAGEUP, console::kPgUp},
    {SDL_SCANCODE_PAGEDOWN, console::kPgDn},
    {SDL_SCANCODE_INSERT, console::kIns},
    {SDL_SCANCODE_DELETE, console::kDel},
    {SDL_SCANCODE_F1, console::functionKey(1)},
    {SDL_SCANCODE_F2, console::functionKey(2)},
    {SDL_SCANCODE_F3, console::functionKey(3)},
    {SDL_SCANCODE_F4, console::functionKey(4)},
    {SDL_SCANCODE_F5, console::functionKey(5)},
    {SDL_SCANCODE_F6, console::functionKey(6)},
    {SDL_SCANCODE_F7, console::functionKey(7)},
    {SDL_SCANCODE_F8, console::functionKey(8)},
    {SDL_SCANCODE_F9, console::functionKey(9)},
    {SDL_SCANCODE_F10, console::functionKey(10)},
    {SDL_SCANCODE_F11, console::functionKey(11)},
    {SDL_SCANCODE_F12, console::functionKey(12)},
};

// The keypad's keys with Num Lock off; with it on they type digits, which arrive as text.
constexpr TwoCodeKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_8, console::kUp},     {SDL_SCANCODE_KP_2, console::kDown},
    {SDL_SCANCODE_KP_4, console::kLeft},   {SDL_SCANCODE_KP_6, console::kRight},
    {SDL_SCANCODE_KP_7, console::kHome},   {SDL_SCANCODE_KP_1, console::kEnd},
    {SDL_SCANCODE_KP_9, console::kPgUp},   {SDL_SCANCODE_KP_3, console::kPgDn},
    {SDL_SCANCODE_KP_0, console::kIns},    {SDL_SCANCODE_KP_PERIOD, console::kDel},
    {SDL_SCANCODE_KP_5, console::kCentre},
};

bool appendTwoCodes(const SDL_Keysym& key, const TwoCodeKey* begin, const TwoCodeKey* end,
                    std::deque<unsigned char>& codes) {
    for (const TwoCodeKey* k = begin; k != end; ++k) {
        if (k->scancode == key.scancode) {
            codes.push_back(0);
            codes.push_back(k->key.code((key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0,
                                        (key.mod & KMOD_ALT) != 0));
            return true;
        }
    }
    return false;
}

int singleCode(const SDL_Keysym& key) {
    switch (key.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER:
            return 13;
        case SDL_SCANCODE_BACKSPACE:
            return 8;
        case SDL_SCANCODE_TAB:
            return (key.mod & KMOD_SHIFT) != 0 ? -1 : 9;  // Shift+Tab is a two-code key
        case SDL_SCANCODE_ESCAPE:
            return 27;
        default:
            break;
    }
    // Ctrl with a letter of the layout; Ctrl with Alt is AltGr on many layouts and types text.
    const bool ctrl = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
    if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) return key.sym - SDLK_a + 1;
    return -1;
}
}  // namespace

void appendKeyCodes(const SDL_Keysym& key, std::deque<unsigned char>& codes) {
    const int code = singleCode(key);
    if (code >= 0) {
        codes.push_back(static_cast<unsigned char>(code));
        return;
    }
    if (key.scancode == SDL_SCANCODE_TAB) {
        codes.push_back(0);
        codes.push_back(console::kBackTab.plain);
        return;
    }
    if (appendTwoCodes(key, std::begin(kTwoCodeKeys), std::end(kTwoCodeKeys), codes)) return;
    if ((key.mod & KMOD_NUM) != 0) return;
    appendTwoCodes(key, std::begin(kKeypadKeys), std::end(kKeypadKeys), codes);
}

void appendTextCodes(const char* text, std::deque<unsigned char>& codes) {
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7F) codes.push_back(byte);
    }
}
