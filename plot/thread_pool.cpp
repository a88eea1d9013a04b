// The shared workers: one job at a time, handed out as tickets so that a job has exactly as many
// helpers as it asks for; a worker with no ticket sleeps on a condition variable.
#include "plot/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// The caller, done with its own share, waits this long for its helpers' last tasks before it
// sleeps: they are usually a few microseconds from the end, and a sleep adds a wake-up's delay.
constexpr auto kFinishWait = std::chrono::microseconds(10);
// A woken worker wakes up to this many more while tickets are left, so that the wake-ups of a
// large job spread like a tree instead of all costing the caller's time.
constexpr int kWakesEach = 2;
// Grabs of tasks a thread makes in a job, when it has enough tasks: enough that the threads end
// close together, few enough that the shared counter is seldom touched.
constexpr size_t kGrabsEach = 16;

thread_local bool insideTask = false;

// A job is published with its tickets under the mutex; a worker takes a ticket and counts itself
// as working in the same step, and the caller takes back the tickets left when its own share is
// done, then waits for the working count to reach 0, so that no worker can join a job that has
// returned.
class Workers {
public:
    void run(size_t count, size_t grain, int helpers, void (*call)(void*, size_t), void* context) {
        std::lock_guard<std::mutex> oneJob(jobMutex_);
        int wakes = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            wanted_ = std::max(wanted_, helpers);
            startNextLocked();
            call_ = call;
            context_ = context;
            count_ = count;
            grain_ = grain;
            next_.store(0, std::memory_order_relaxed);
            error_ = nullptr;
            tickets_ = helpers;
            wakes = std::min(helpers, kWakesEach);
            unwoken_ = helpers - wakes;
        }
        for (int i = 0; i < wakes; ++i) wake_.notify_one();
        work();
        std::unique_lock<std::mutex> lock(mutex_);
        tickets_ = 0;
        unwoken_ = 0;
        if (working_ != 0) {
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kFinishWait;
            while (working_.load() != 0 && std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            lock.lock();
            finished_.wait(lock, [&] { return working_ == 0; });
        }
        if (error_) std::rethrow_exception(error_);
    }

private:
    // Starting a thread takes tens of microseconds, so the caller starts only the first one, and
    // each new worker the next: the threads of a large first job come up while it runs.
    void startNextLocked() {
        if (static_cast<int>(threads_.size()) < wanted_) {
            threads_.emplace_back([this] { serve(); });
        }
    }

    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        startNextLocked();
        for (;;) {
            wake_.wait(lock, [&] { return tickets_ > 0; });
            --tickets_;
            ++working_;
            const int wakes = std::min(unwoken_, kWakesEach);
            unwoken_ -= wakes;
            lock.unlock();
            for (int i = 0; i < wakes; ++i) wake_.notify_one();
            work();
            lock.lock();
            if (--working_ == 0) finished_.notify_one();
        }
    }

    // Takes the job's tasks a grain at a time until none is left.
    void work() {
        insideTask = true;
        // Read once: the job does not change while its tasks run, and the counter's line is
        // written by every thread at every grain.
        const size_t count = count_;
        const size_t grain = grain_;
        void (*const call)(void*, size_t) = call_;
        void* const context = context_;
        for (size_t first; (first = next_.fetch_add(grain, std::memory_order_relaxed)) < count;) {
            const size_t end = std::min(count, first + grain);
            for (size_t i = first; i < end; ++i) {
                try {
                    call(context, i);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (!error_) error_ = std::current_exception();
                }
            }
        }
        insideTask = false;
    }

    std::mutex jobMutex_;  // one job at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::vector<std::thread> threads_;
    // Under mutex_: the threads, the job's tickets, the wake-ups still to be sent for them, the
    // workers inside the job and the first error.
    int wanted_ = 0;  // the most helpers a job has asked for
    int tickets_ = 0;
    int unwoken_ = 0;
    std::atomic<int> working_{0};  // also read without the mutex while the caller waits
    std::exception_ptr error_;
    // The job: written before its tickets are handed out, read by those who took one.
    void (*call_)(void*, size_t) = nullptr;
    void* context_ = nullptr;
    size_t count_ = 0;
    size_t grain_ = 1;  // tasks taken at a time
    // On a cache line of its own, which every taken task writes.
    alignas(64) std::atomic<size_t> next_{0};
};

// Never destroyed: the end of the process takes the sleeping workers with it, where joining them
// would only make every run's exit wait for each thread to wake and end.
Workers& workers() {
    static Workers& shared = *new Workers;
    return shared;
}
}  // namespace

int threadCount(int requested) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A WebAssembly build without threads has the calling thread alone, however many cores the
    // browser reports: starting a std::thread there aborts.
    (void)requested;
    return 1;
#endif
    if (requested > 0) return std::min(requested, kMostThreads);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : std::min(static_cast<int>(cores), kMostThreads);
}

void runTasks(size_t count, int threads, size_t tasksPerThread, void (*call)(void*, size_t),
              void* context) {
    const auto worthy = static_cast<size_t>(threadCount(threads));
    const size_t useful = count / std::max<size_t>(1, tasksPerThread);
    const size_t wanted = std::min(worthy, useful);
    if (wanted <= 1 || insideTask) {
        for (size_t i = 0; i < count; ++i) call(context, i);
        return;
    }
    // Tasks are taken a few at a time, about kGrabsEach grabs a thread: a task can be as short as
    // a microsecond, and the shared counter costs more than that when every thread takes each.
    const size_t grain = std::max<size_t>(1, count / (wanted * kGrabsEach));
    workers().run(count, grain, static_cast<int>(wanted - 1), call, context);
}
