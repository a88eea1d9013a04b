// Key codes from descriptor 0 and from the attached listener, whichever comes first.
#pragma once

#include <string>
#include <string_view>

namespace console {

class ConsoleListener;

// Notes what descriptor 0 is (a terminal, something else, or closed). Call once, before any
// other descriptor can take the number 0.
void startKeyboard();

// Waits for the next key code. From a terminal, escape sequences and the like are decoded
// (key_decoder.h); from anything else, each byte is a code. At the end of the input, and from
// then on, returns kEndOfInput at once.
int readKey(ConsoleListener* listener);

// Bytes that someone else read from the terminal (terminal_query.h), given back to be decoded
// as typed keys after every byte taken in before them.
void giveBackTypedBytes(std::string_view bytes);

// The bytes given back that the keyboard has not decoded, taken out of it, for a reader of
// descriptor 0 that decodes keys itself (the viewer's).
std::string takeGivenBackBytes();

// A query's replies may still arrive: from now until its device attributes reply (the last one)
// has come, replies among the typed bytes are dropped rather than taken as keys.
void dropLateReplies();

}  // namespace console
