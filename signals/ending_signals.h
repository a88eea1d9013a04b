// The signals that end a process: one list for every layer that must clean up before the end.
#pragma once

#include <vector>

// Every signal whose default action ends the process (with or without a core file), SIGKILL and
// SIGSTOP aside, as no handler can catch them: SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT,
// SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
// SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS, then the real-time ones from SIGRTMIN to
// SIGRTMAX.
std::vector<int> endingSignals();

// A signal the kernel raises at the instruction that caused it (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS): holding it back would not delay it but end the process at once.
bool isFaultSignal(int signal);
