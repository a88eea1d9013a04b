// What the console tells something attached to it (the graphics library's display): when text is
// about to be written, when a key is awaited, and where keys typed elsewhere come from.
#pragma once

namespace console {

class ConsoleListener {
public:
    // Text is about to be written to standard output.
    virtual void consoleWillWrite() = 0;
    // getch is about to wait for a key.
    virtual void consoleWillWait() = 0;
    // A descriptor to wait on beside the keyboard, or -1 (then takeKey is polled every ~10 ms).
    virtual int keyEventFd() = 0;
    // Handles pending events; true with a key code if a key arrived there.
    virtual bool takeKey(unsigned char& code) = 0;

protected:
    ~ConsoleListener() = default;
};

// At most one listener; null detaches.
void setConsoleListener(ConsoleListener* listener);

}  // namespace console
