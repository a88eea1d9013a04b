// A child process's end: waiting for it with a deadline, forcing it, and saying how it came.
#pragma once

#include <sys/types.h>

#include <string>

// Waits up to `timeoutMs` for the child to end and reaps it; false if it did not end in time or
// is no child of ours.
bool waitForExit(pid_t pid, int timeoutMs, int& status);
// Kills and reaps a child that is still there.
void killAndReap(pid_t pid);

// "exit status N", "killed by signal N" or "stopped by signal N", for failure messages.
std::string describeStatus(int status);
