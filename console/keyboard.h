// Key codes from descriptor 0 and from the attached listener, whichever comes first.
#pragma once

namespace console {

class ConsoleListener;

// Notes what descriptor 0 is (a terminal, something else, or closed). Call once, before any
// other descriptor can take the number 0.
void startKeyboard();

// Waits for the next key code. From a terminal, escape sequences and the like are decoded
// (key_decoder.h); from anything else, each byte is a code. At the end of the input, and from
// then on, returns kEndOfInput at once.
int readKey(ConsoleListener* listener);

}  // namespace console
