// The shared workers: one job at a time, handed out as tickets so that a job asks for exactly as
// many helpers as it wants and never waits for a worker that did not wake in time.
#include "plot/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// More helpers than this are never made, whatever a caller asks for.
constexpr int kMostThreads = 256;
// A plot runs its jobs one right after another, so a worker that has finished one looks for the
// next this long before it sleeps: waking a sleeping thread costs more than a short job.
constexpr auto kSpinTime = std::chrono::microseconds(300);

thread_local bool insideTask = false;

// One job at a time. A job is published by its tickets and a new generation; a worker counts
// itself as working before it takes a ticket, and the caller takes back the tickets left before
// it waits for the working count to reach 0, so that no worker can join a job that has returned.
// A worker that joins late finds no ticket, or the next job's ticket, which is as good.
class Workers {
public:
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(sleepMutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void run(size_t count, int helpers, void (*call)(void*, size_t), void* context) {
        std::lock_guard<std::mutex> oneJob(jobMutex_);
        while (static_cast<int>(threads_.size()) < helpers) {
            threads_.emplace_back([this] { serve(); });
        }
        call_ = call;
        context_ = context;
        count_ = count;
        next_.store(0);
        error_ = nullptr;
        tickets_.store(helpers);
        generation_.fetch_add(1);
        if (sleepers_.load() > 0) {
            std::lock_guard<std::mutex> lock(sleepMutex_);
            wake_.notify_all();
        }
        work();
        tickets_.store(0);
        while (working_.load() != 0) std::this_thread::yield();
        if (error_) std::rethrow_exception(error_);
    }

private:
    void serve() {
        uint64_t seen = generation_.load();
        for (;;) {
            if (!awaitJob(seen)) return;
            seen = generation_.load();
            working_.fetch_add(1);
            if (tickets_.fetch_sub(1) > 0) work();
            working_.fetch_sub(1);
        }
    }

    // Waits for a generation after `seen`: spinning a while, then asleep. False when stopping.
    bool awaitJob(uint64_t seen) {
        const auto until = std::chrono::steady_clock::now() + kSpinTime;
        for (int round = 0; generation_.load() == seen; ++round) {
            if (round % 64 == 63 && std::chrono::steady_clock::now() > until) {
                std::unique_lock<std::mutex> lock(sleepMutex_);
                sleepers_.fetch_add(1);
                wake_.wait(lock, [&] { return stop_ || generation_.load() != seen; });
                sleepers_.fetch_sub(1);
                return !stop_;
            }
            std::this_thread::yield();
        }
        return true;
    }

    void work() {
        insideTask = true;
        for (size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) {
            try {
                call_(context_, i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex_);
                if (!error_) error_ = std::current_exception();
            }
        }
        insideTask = false;
    }

    std::mutex jobMutex_;
    std::vector<std::thread> threads_;
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> tickets_{0};
    std::atomic<int> working_{0};
    std::mutex sleepMutex_;
    std::condition_variable wake_;
    std::atomic<int> sleepers_{0};
    bool stop_ = false;  // under sleepMutex_
    // The job: written before its tickets are handed out, read by those who took one.
    void (*call_)(void*, size_t) = nullptr;
    void* context_ = nullptr;
    size_t count_ = 0;
    std::atomic<size_t> next_{0};
    std::mutex errorMutex_;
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
