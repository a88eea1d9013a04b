// The shared workers: one job at a time, handed out as tickets so that a job asks for exactly as
// many helpers as it wants, and a job never waits for a worker that did not wake in time.
#include "plot/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// More helpers than this are never made, whatever a caller asks for.
constexpr int kMostThreads = 256;

thread_local bool insideTask = false;

class Workers {
public:
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void run(size_t count, int helpers, void (*call)(void*, size_t), void* context) {
        std::lock_guard<std::mutex> oneJob(jobMutex_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (static_cast<int>(threads_.size()) < helpers) {
                threads_.emplace_back([this] { serve(); });
            }
            call_ = call;
            context_ = context;
            count_ = count;
            next_.store(0, std::memory_order_relaxed);
            error_ = nullptr;
            tickets_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        work();
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            tickets_ = 0;  // helpers still asleep stay out of this job
            done_.wait(lock, [this] { return working_ == 0; });
            error = error_;
        }
        if (error) std::rethrow_exception(error);
    }

private:
    void serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (generation_ != seen && tickets_ > 0); });
            if (stop_) return;
            seen = generation_;
            --tickets_;
            ++working_;
            lock.unlock();
            work();
            lock.lock();
            if (--working_ == 0) done_.notify_all();
        }
    }

    void work() {
        insideTask = true;
        for (size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) {
            try {
                call_(context_, i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!error_) error_ = std::current_exception();
            }
        }
        insideTask = false;
    }

    std::mutex jobMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
    uint64_t generation_ = 0;
    int tickets_ = 0;
    int working_ = 0;
    // The job: written under mutex_ before the tickets are handed out, read until working_ is 0.
    void (*call_)(void*, size_t) = nullptr;
    void* context_ = nullptr;
    size_t count_ = 0;
    std::atomic<size_t> next_{0};
    std::exception_ptr error_;
};

Workers& workers() {
    static Workers shared;
    return shared;
}
}  // namespace

int threadCount(int requested) {
    if (requested > 0) return std::min(requested, kMostThreads);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : std::min(static_cast<int>(cores), kMostThreads);
}

void runTasks(size_t count, int threads, void (*call)(void*, size_t), void* context) {
    const int wanted = threadCount(threads);
    if (wanted <= 1 || count <= 1 || insideTask) {
        for (size_t i = 0; i < count; ++i) call(context, i);
        return;
    }
    const int helpers =
        static_cast<int>(std::min<size_t>(static_cast<size_t>(wanted - 1), count - 1));
    workers().run(count, helpers, call, context);
}
