// The progress line's thread: it sleeps until the first half second is over, then redraws the
// line with a carriage return and an erase to the end of the line; the same erase is written
// when the render ends, by its end or by a signal.
#include "render/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "raster/output_file_cleanup.h"

namespace {
constexpr const char* kClearLine = "\r\033[K";
constexpr auto kDelay = std::chrono::milliseconds(500);
constexpr auto kPeriod = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress()
    : enabled_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {
    if (enabled_) thread_ = std::thread([this] { run(); });
}

Progress::~Progress() {
    finish();
}

void Progress::phase(const char* name, long long total) {
    done_.store(0, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
    name_.store(name);
}

void Progress::finish() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    clearEndingText();
    if (shown_) {
        std::fputs(kClearLine, stderr);
        std::fflush(stderr);
    }
}

void Progress::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_until(lock, start_ + kDelay, [this] { return stopping_; })) return;
    // From here on an ending signal clears the line too.
    setEndingText(STDERR_FILENO, kClearLine);
    do {
        const long long total = total_.load(std::memory_order_relaxed);
        const long long done = done_.load(std::memory_order_relaxed);
        if (total > 0) {
            const long long percent = std::min(99LL, done * 100 / total);
            std::fprintf(stderr, "\rsurfaces-render: %s %lld%%\033[K", name_.load(), percent);
        } else {
            std::fprintf(stderr, "\rsurfaces-render: %s\033[K", name_.load());
        }
        std::fflush(stderr);
        shown_ = true;
    } while (!wake_.wait_for(lock, kPeriod, [this] { return stopping_; }));
}
