// The console calls: text out, keys in, and the start of the terminal mode on first use.
#include "console/console.h"

#include <cstdarg>

#include <stdio_ext.h>
#include <unistd.h>

#include "console/console_listener.h"
#include "console/keyboard.h"
#include "console/terminal_mode.h"

namespace console {
namespace {

ConsoleListener* attached = nullptr;

// The first console call of the run comes before the menu's first text: from here to the end the
// terminal is in key-at-a-time mode. Done on first use rather than at start-up, so that programs
// that link the console without calling it (the tools) leave the terminal alone.
void start() {
    static bool started = false;
    if (started) return;
    started = true;
    startKeyboard();
    if (isatty(STDOUT_FILENO) == 1) std::setvbuf(stdout, nullptr, _IONBF, 0);
    startTerminalMode();
}

}  // namespace

void setConsoleListener(ConsoleListener* listener) {
    attached = listener;
}

int printf(const char* format, ...) {
    start();
    if (attached != nullptr) attached->consoleWillWrite();
    va_list args;
    va_start(args, format);
    const int written = std::vprintf(format, args);
    va_end(args);
    return written;
}

int fflush(std::FILE* stream) {
    start();
    if (stream == stdin) {
        __fpurge(stream);
        return 0;
    }
    return std::fflush(stream);
}

int getch() {
    start();
    std::fflush(stdout);  // a prompt on a pipe shows before the wait, too
    if (attached != nullptr) attached->consoleWillWait();
    return readKey(attached);
}

int toupper(int code) {
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

}  // namespace console
