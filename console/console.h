// The console layer: text to standard output, keys from the keyboard, the terminal mode in
// between. The program calls these as it would call the old console library.
//
// The first call of any of printf, fflush and getch puts a terminal on standard input into
// key-at-a-time mode for the rest of the run (no echo, no line editing; Ctrl+C, Ctrl+Z and Ctrl+S
// are keys like any other) and arranges for the terminal to be given back exactly as it was, with
// the cursor visible, however the program ends: on exit, and on SIGTERM, SIGHUP, SIGINT, SIGQUIT
// and SIGPIPE, and on a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), after which the program
// dies by that signal. A stop by SIGTSTP gives the terminal back too, and SIGCONT takes the mode
// again.
#pragma once

#include <cstdio>

namespace console {

// Writes to standard output, which is unbuffered when it is a terminal, so the text shows when
// the call returns. Anything attached to the console (a display) is brought up to date first.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// On standard input, empties the stream's input buffer; getch does not read through that buffer,
// so this changes nothing that getch returns later. Any other stream is flushed.
int fflush(std::FILE* stream);

// One key, not echoed: waits for a key press and returns its code, 0 to 255. Cursor, editing
// and function keys give two codes, 0 and then the key's scan code (key_decoder.h has the table;
// an escape sequence not known there gives 0 and 255). Keys typed ahead, also while the program
// was busy, are never lost. Keys typed into an attached display count the same. When standard
// input is not a terminal its bytes are the keys, as they are. At the end of the input (end of
// file, a closed descriptor, a hung-up terminal) returns kEndOfInput at once, every time, as if
// Ctrl+D (end of transmission) were pressed; it matches no menu letter.
int getch();
constexpr int kEndOfInput = 4;

// The C locale's toupper: 'a' to 'z' become 'A' to 'Z', every other code is returned unchanged.
int toupper(int code);

}  // namespace console
