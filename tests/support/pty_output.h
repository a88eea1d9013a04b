// Standard output turned into a pseudo-terminal of a chosen size for the length of a test, with
// everything written to it collected, so the terminal display can be driven in-process.
#pragma once

#include <string>
#include <thread>

class PtyOutput {
public:
    // Columns and rows of the terminal, and its size in pixels (0 when it does not tell).
    PtyOutput(int columns, int rows, int pixelWidth, int pixelHeight);
    ~PtyOutput();
    PtyOutput(const PtyOutput&) = delete;
    PtyOutput& operator=(const PtyOutput&) = delete;

    // False if the pseudo-terminal could not be set up.
    bool ready() const { return master_ >= 0; }
    // Gives standard output back and returns every byte written meanwhile. Call before any
    // assertion that prints, as test messages would otherwise land in the pseudo-terminal.
    std::string finish();

private:
    int master_ = -1;
    int slave_ = -1;
    int savedStdout_ = -1;
    std::string bytes_;
    std::thread reader_;
};
