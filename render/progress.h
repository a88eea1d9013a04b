// A progress line on standard error for renders that take a while, and the counters that feed
// it from the engine's calls: rows of heights evaluated, segments drawn.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "plot/engine.h"

// Shows "surfaces-render: drawing 42%" on standard error, rewritten in place about ten times a
// second, once the render has run for half a second, and only when standard error is a
// terminal; the line is cleared at the end, also when a signal ends the process. Otherwise it
// does nothing at all.
class Progress {
public:
    Progress();
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Starts a phase of `total` units of work (0: no measure, only the phase's name).
    void phase(const char* name, long long total);
    // Counts units done; safe from any thread.
    void advance(long long units) { done_.fetch_add(units, std::memory_order_relaxed); }
    // Clears the line and stops; called by the destructor too.
    void finish();

private:
    void run();

    bool enabled_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<long long> done_{0};
    std::atomic<long long> total_{0};
    std::atomic<const char*> name_{""};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool shown_ = false;
    std::thread thread_;
};

// A surface that counts the points it evaluates.
class CountedSurface final : public RowSurface {
public:
    CountedSurface(const RowSurface& surface, Progress& progress)
        : surface_(surface), progress_(progress) {}
    void evaluateRow(const double* xs, size_t count, double y, double* heights) const override {
        surface_.evaluateRow(xs, count, y, heights);
        progress_.advance(static_cast<long long>(count));
    }

private:
    const RowSurface& surface_;
    Progress& progress_;
};

// A sink that counts the segments it is handed and draws nothing.
class CountingSink final : public SegmentSink {
public:
    explicit CountingSink(Progress& progress) : progress_(progress) {}
    void draw(const Segment*, size_t count) override {
        progress_.advance(static_cast<long long>(count));
    }

private:
    Progress& progress_;
};
