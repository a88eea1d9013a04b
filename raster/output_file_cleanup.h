// Temporary output files that must not outlive the process, even when a signal ends it.
#pragma once

#include <csignal>

// Remembers a temporary file's name until it is renamed or removed; on the first call, installs
// handlers for the signals whose default action ends the process (signals/ending_signals.h; an
// ignored one stays ignored) and an exit hook. A handler removes every remembered file and then
// does what was there before it: calls the handler it found (so the terminal is still given back),
// or dies by the signal. Returns the slot, or -1 when every slot is taken or the name is too long.
int rememberTemporary(const char* path);
// Forgets the slot's name, after the file was renamed or removed.
void forgetTemporary(int slot);
// Removes every remembered file; async-signal-safe, so a handler of the program may call it.
void removeTemporaries();

// A line on a terminal that must not outlive the process either, such as a progress line: the
// handlers above (installed now, if they are not yet) first write `text`, which must stay valid,
// to `fd`. One at a time; clearEndingText() stops it.
void setEndingText(int fd, const char* text);
void clearEndingText();
// Writes the ending text now, if there is one: for a handler of the program that ends the process
// itself. Async-signal-safe.
void showEndingText();

// Holds the signals above back for its lifetime, in every thread of the process, so that
// creating a file and remembering it, or renaming it and forgetting it, happen with no handler in
// between: a signal that comes meanwhile is raised again when the last hold ends.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld();
    ~CleanupSignalsHeld();
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    sigset_t previous_;
};
