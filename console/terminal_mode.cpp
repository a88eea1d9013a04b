// Key-at-a-time terminal mode, restored on every way out: exit, fatal signals, job control.
#include "console/terminal_mode.h"

#include <csignal>
#include <cstdlib>

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include "signals/ending_signals.h"

namespace console {
namespace {

// Written before any handler is installed and only read afterwards, so the handlers may use them.
termios savedMode{};
termios keyMode{};
bool haveSavedMode = false;
bool stdoutIsTerminal = false;

// A fault inside a library (SDL, Xlib, a driver) must not leave the terminal raw either. The
// handlers run on a stack of their own, so that a stack overflow still reaches them.
constexpr size_t kCrashStackSize = 64 * 1024;  // the handler needs a few hundred bytes
alignas(16) char crashStack[kCrashStackSize];

// tcsetattr from a background process group would stop the process (SIGTTOU), so the mode is
// only touched while the program owns the terminal, or when it is not its controlling terminal.
bool ownsTerminal() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground == -1 || foreground == getpgrp();
}

// Async-signal-safe throughout.
void setMode(const termios& mode) {
    while (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == -1 && errno == EINTR) {
    }
}

void giveBack() {
    const int savedErrno = errno;
    if (haveSavedMode && ownsTerminal()) setMode(savedMode);
    if (stdoutIsTerminal) {
        static const char kShowCursor[] = "\033[?25h";
        while (write(STDOUT_FILENO, kShowCursor, sizeof kShowCursor - 1) == -1 && errno == EINTR) {
        }
    }
    errno = savedErrno;
}

void takeAgain() {
    const int savedErrno = errno;
    if (haveSavedMode && ownsTerminal()) setMode(keyMode);
    errno = savedErrno;
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void unblock(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Installed with SA_RESETHAND and SA_NODEFER: raising the signal again takes the default action
// at once, so the exit status names the signal (a fault would only recur if the handler returned).
void onFatalSignal(int signal) {
    giveBack();
    raise(signal);
}

void onStop(int signal) {
    giveBack();
    install(signal, SIG_DFL, 0);
    unblock(signal);
    raise(signal);  // stops here until SIGCONT
    install(signal, onStop, SA_RESTART);
    takeAgain();
}

void onContinue(int) {
    takeAgain();
}

bool ignoredAtStart(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void atExit() {
    giveBack();
}

}  // namespace

void startTerminalMode() {
    // A second call would save the key mode as the terminal's own.
    static bool started = false;
    if (started) return;
    started = true;
    stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;
    if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &savedMode) == 0) {
        haveSavedMode = true;
        keyMode = savedMode;
        keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        keyMode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP);
        keyMode.c_cc[VMIN] = 1;
        keyMode.c_cc[VTIME] = 0;
    }
    if (!haveSavedMode && !stdoutIsTerminal) return;

    std::atexit(atExit);
    stack_t crashStackArea{};
    crashStackArea.ss_sp = crashStack;
    crashStackArea.ss_size = sizeof crashStack;
    const bool haveCrashStack = sigaltstack(&crashStackArea, nullptr) == 0;
    const int flags =
        static_cast<int>(SA_RESETHAND | SA_NODEFER | (haveCrashStack ? SA_ONSTACK : 0u));
    for (const int signal : endingSignals()) {
        if (!ignoredAtStart(signal)) install(signal, onFatalSignal, flags);
    }
    if (!ignoredAtStart(SIGTSTP)) install(SIGTSTP, onStop, SA_RESTART);
    install(SIGCONT, onContinue, SA_RESTART);
    // TCSANOW, not TCSAFLUSH: keys typed before this point must not be thrown away.
    if (haveSavedMode) setMode(keyMode);
}

}  // namespace console
