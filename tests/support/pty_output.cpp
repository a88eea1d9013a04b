// Standard output as a pseudo-terminal for the length of a test.
#include "tests/support/pty_output.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

PtyOutput::PtyOutput(int columns, int rows, int pixelWidth, int pixelHeight) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(pixelWidth);
    size.ws_ypixel = static_cast<unsigned short>(pixelHeight);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        master_ = slave_ = -1;
        return;
    }
    // Raw, so the bytes arrive as written (no newline translation).
    termios mode{};
    tcgetattr(slave_, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave_, TCSANOW, &mode);
    // The reader keeps the pseudo-terminal's small buffer from filling and blocking the writer.
    reader_ = std::thread([this] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // EIO once the last slave descriptor is closed
            bytes_.append(buffer, static_cast<size_t>(n));
        }
    });
    std::fflush(stdout);
    savedStdout_ = dup(STDOUT_FILENO);
    dup2(slave_, STDOUT_FILENO);
}

PtyOutput::~PtyOutput() {
    finish();
}

std::string PtyOutput::finish() {
    if (savedStdout_ >= 0) {
        std::fflush(stdout);
        dup2(savedStdout_, STDOUT_FILENO);
        close(savedStdout_);
        savedStdout_ = -1;
    }
    if (slave_ >= 0) {
        // Let the reader take what is still queued: closing the last slave descriptor may
        // drop output that the master has not read yet.
        for (int waited = 0; waited < 5000; waited += 5) {
            int queued = 0;
            if (ioctl(slave_, TIOCOUTQ, &queued) != 0 || queued == 0) break;
            usleep(5000);
        }
        close(slave_);
        slave_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
    return bytes_;
}
