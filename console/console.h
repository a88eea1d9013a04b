// The console layer: text to standard output, keys from the keyboard, the terminal mode in
// between. The program calls these as it would call the old console library.
#pragma once

#include <cstdio>

namespace console {

// Writes to standard output, which is unbuffered when it is a terminal, so the text shows when
// the call returns. Anything attached to the console (a display) is brought up to date first.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Empties the stream's input buffer. getch does not read through that buffer, so this changes
// nothing that getch returns later.
int fflush(std::FILE* stream);

// One key, not echoed: waits for a key press and returns its code, 0 to 255. Cursor, editing
// and function keys give two codes, 0 and then the key's scan code. At the end of an input that
// is not a terminal, returns kEndOfInput at once, as if Ctrl+D (end of transmission) were pressed.
int getch();
constexpr int kEndOfInput = 4;

// The C locale's toupper.
int toupper(int code);

}  // namespace console
