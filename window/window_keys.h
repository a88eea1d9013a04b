// Keys typed into the window, as the key presses of the console's record (console/key_decoder.h).
#pragma once

#include <SDL_keyboard.h>

#include "console/key_decoder.h"

// The key press of an SDL key that types no text: Enter, Esc, Backspace, Tab, the cursor,
// editing and function keys (the keypad's with Num Lock off: Up, Down, Left, Right, Home, End,
// PgUp, PgDn, Ins, Del and centre), and Ctrl with a letter of the layout (character 1 to 26),
// with Shift, Ctrl and Alt as modifiers. False for keys that arrive as text instead, or mean
// nothing here.
bool sdlKeyPress(const SDL_Keysym& key, console::KeyPress& press);

// The key press of one byte of typed text (UTF-8): an ASCII character; other bytes have no key
// in this keyboard and give false.
bool textKeyPress(unsigned char byte, console::KeyPress& press);
