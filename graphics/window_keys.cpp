// Keys typed into the window, turned into the codes the console's keyboard gives for them.
#include "graphics/window_keys.h"

namespace {
struct TwoCodeKey {
    SDL_Scancode scancode;
    unsigned char code;  // the second code, after 0
};

constexpr TwoCodeKey kTwoCodeKeys[] = {
    {SDL_SCANCODE_UP, 72},     {SDL_SCANCODE_DOWN, 80},     {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_RIGHT, 77},  {SDL_SCANCODE_HOME, 71},     {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_PAGEUP, 73}, {SDL_SCANCODE_PAGEDOWN, 81}, {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83}, {SDL_SCANCODE_F1, 59},       {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},     {SDL_SCANCODE_F4, 62},       {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},     {SDL_SCANCODE_F7, 65},       {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},     {SDL_SCANCODE_F10, 68},      {SDL_SCANCODE_F11, 133},
    {SDL_SCANCODE_F12, 134},
};

// The keypad's keys with Num Lock off; with it on they type digits, which arrive as text.
constexpr TwoCodeKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_8, 72},      {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_6, 77},      {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_9, 73},      {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
};

int singleCode(const SDL_Keysym& key) {
    switch (key.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER:
            return 13;
        case SDL_SCANCODE_BACKSPACE:
            return 8;
        case SDL_SCANCODE_TAB:
            return 9;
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
    for (const TwoCodeKey& k : kTwoCodeKeys) {
        if (k.scancode == key.scancode) {
            codes.push_back(0);
            codes.push_back(k.code);
            return;
        }
    }
    if ((key.mod & KMOD_NUM) != 0) return;
    for (const TwoCodeKey& k : kKeypadKeys) {
        if (k.scancode == key.scancode) {
            codes.push_back(0);
            codes.push_back(k.code);
            return;
        }
    }
}

void appendTextCodes(const char* text, std::deque<unsigned char>& codes) {
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7F) codes.push_back(byte);
    }
}
