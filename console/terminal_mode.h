// The terminal's key-at-a-time mode for the whole run, and giving the terminal back as it was.
#pragma once

namespace console {

// When standard input is a terminal: saves its settings and switches it to key-at-a-time mode
// (no echo, no line editing, no signal or flow-control keys, output processing kept). Whenever
// standard input or output is a terminal: arranges for the saved settings to come back and the
// cursor to show on exit and on every signal that ends the process (signals/ending_signals.h:
// the program then dies by that signal), around a stop by SIGTSTP, and for the mode to come back
// on SIGCONT. A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), a stack overflow included, gives
// the terminal back the same way. Signals that were ignored when the program started stay
// ignored. Call from the main thread; calls after the first do nothing.
void startTerminalMode();

}  // namespace console
