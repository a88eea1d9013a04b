// The program on a pseudo-terminal of its own, as a user at a terminal would run it.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "run_support.h"

namespace e2e {

class PtyProgram {
public:
    // Starts the program with `env` on a new terminal in its usual settings (line editing, echo),
    // as the controlling terminal of a session of its own, with `ignored` signals ignored. With
    // `asJob` the session is led by a stand-in for a shell and the program runs as its foreground
    // job, so that job-control signals can stop it (they cannot stop a session leader).
    explicit PtyProgram(const Environment& env, const std::vector<int>& ignored = {},
                        bool asJob = false);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Reads the terminal until its output holds `text`; false if it did not within the timeout.
    bool waitForOutput(const std::string& text, int timeoutMs = kTimeoutMs);
    // Everything the program wrote so far (read until the terminal is quiet for `quietMs`).
    const std::string& output(int quietMs = 0);

    void type(const std::string& keys);
    // Gives the terminal a new size in cells and pixels, as a resized window does.
    void resize(int columns, int rows, int pixelWidth, int pixelHeight);
    // Sends a signal to the program (not to the stand-in shell).
    void signal(int signal);

    // The program's end within the timeout; false if it is still running.
    bool exited(int& status, int timeoutMs = kTimeoutMs);
    // Still running after `ms`: a check that can only err towards passing.
    bool stillRunningAfter(int ms);
    // Sends the signal and checks that the program died by it with the terminal's settings as
    // they were before it started: "" then, else what went wrong.
    std::string diesBySignalGivingTheTerminalBack(int signal);
    // Stopped within the timeout (read from /proc: the stand-in shell does not report it).
    bool stopped(int timeoutMs = kTimeoutMs);

    // The terminal's settings now, and as they were before the program started.
    termios settings() const;
    void setSettings(const termios& settings);
    const termios& settingsBefore() const { return before_; }
    // Bytes typed that nobody read. Puts the terminal into raw mode to see partial lines; call
    // only after the program has ended.
    std::string unreadInput();
    // Closes the terminal's controlling side: the program's terminal hangs up.
    void hangUp();

    pid_t pid() const { return program_; }

private:
    bool readSome(int timeoutMs);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;      // the child: the program, or the stand-in shell
    pid_t program_ = -1;  // the program
    bool reaped_ = false;
    termios before_{};
    std::string output_;
};

}  // namespace e2e
