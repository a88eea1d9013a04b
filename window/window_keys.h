// Keys typed into the window, turned into the codes the console's keyboard gives for them.
#pragma once

#include <SDL_keyboard.h>

#include <deque>

// Appends the codes of one key press: 13 Enter, 8 Backspace, 9 Tab, 27 Esc, 1 to 26 for Ctrl
// with a letter; 0 and then the scan code for cursor, editing and function keys (Up 72, Down 80,
// Left 75, Right 77, Home 71, End 79, PgUp 73, PgDn 81, Ins 82, Del 83, F1-F10 59-68, F11 133,
// F12 134, Shift+Tab 15; the keypad's with Num Lock off), with Shift, Ctrl or Alt the old
// keyboard's codes for that combination, as the terminal's keys give them. Printable characters
// arrive as text instead, so their key presses append nothing.
void appendKeyCodes(const SDL_Keysym& key, std::deque<unsigned char>& codes);

// Appends one code per ASCII character of typed text (UTF-8); other characters have no code in
// this keyboard and are dropped.
void appendTextCodes(const char* text, std::deque<unsigned char>& codes);
