// The shared workers: one job at a time, handed out as tickets so that a job has exactly as many
// helpers as it asks for; a worker with no ticket looks for one a moment, then sleeps on a
// condition variable.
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
// The caller, done with its own share, waits this long for its helpers' last tasks before it
// sleeps: they are usually a few microseconds from the end, and a sleep adds a wake-up's delay.
constexpr auto kFinishWait = std::chrono::microseconds(10);
// How long a worker done with a job looks for the next before it sleeps.
constexpr auto kLinger = std::chrono::microseconds(60);
// A woken worker wakes up to this many more while tickets are left, so that the wake-ups of a
// large job spread like a tree instead of all costing the caller's time.
constexpr int kWakesEach = 2;
// A new worker starts up to this many more, while a job wants more than there are.
constexpr int kStartsEach = 2;
// Grabs of tasks a thread makes in a job, when it has enough tasks: enough that the threads end
// close together, few enough that the shared counter is seldom touched.
constexpr size_t kGrabsEach = 16;

thread_local bool insideTask = false;

// A job's tickets and the workers inside it share one atomic word, so that taking a ticket and
// counting oneself as working are one step, and so are the caller's taking back of the tickets
// left and its look at who is still working: no worker can join a job that has returned. The
// mutex guards only sleeping and waking, the threads and the first error.
class Workers {
public:
    void run(size_t count, size_t grain, int helpers, void (*call)(void*, size_t), void* context) {
        std::lock_guard<std::mutex> oneJob(jobMutex_);
        call_ = call;
        context_ = context;
        count_ = count;
        grain_ = grain;
        next_.store(0, std::memory_order_relaxed);
        error_ = nullptr;
        int wakes = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            wanted_ = std::max(wanted_, helpers);
            startNextLocked();
            // Lingering workers take tickets without a wake-up.
            const int awake = std::min(helpers, lingering_.load(std::memory_order_acquire));
            wakes = std::min(helpers - awake, kWakesEach);
            unwoken_.store(helpers - awake - wakes, std::memory_order_relaxed);
            // Published under the mutex, so that a worker about to sleep sees them or is woken.
            state_.store(pack(static_cast<uint32_t>(helpers), 0), std::memory_order_release);
        }
        for (int i = 0; i < wakes; ++i) wake_.notify_one();
        work();
        unwoken_.store(0, std::memory_order_relaxed);
        uint64_t state = state_.load(std::memory_order_acquire);
        while (!state_.compare_exchange_weak(state, pack(0, workingOf(state)),
                                             std::memory_order_acq_rel)) {
        }
        if (workingOf(state) != 0) {
            const auto until = std::chrono::steady_clock::now() + kFinishWait;
            while (state_.load(std::memory_order_acquire) != 0 &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            std::unique_lock<std::mutex> lock(mutex_);
            finished_.wait(lock, [&] { return state_.load(std::memory_order_acquire) == 0; });
        }
        if (error_) std::rethrow_exception(error_);
    }

    // Makes sure there will be `helpers` workers, without waiting for them.
    void prepare(int helpers) {
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = std::max(wanted_, helpers);
        startNextLocked();
    }

private:
    static uint64_t pack(uint32_t tickets, uint32_t working) {
        return (uint64_t{tickets} << 32) | working;
    }
    static uint32_t ticketsOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
    static uint32_t workingOf(uint64_t state) { return static_cast<uint32_t>(state); }

    // A ticket of the job now running, counting this worker in, or false when none is left.
    bool takeTicket() {
        uint64_t state = state_.load(std::memory_order_acquire);
        while (ticketsOf(state) > 0) {
            if (state_.compare_exchange_weak(state, state - pack(1, 0) + 1,
                                             std::memory_order_acq_rel)) {
                return true;
            }
        }
        return false;
    }

    // Starting a thread takes a hundred microseconds or more, so the caller starts only the first
    // one, and each new worker up to kStartsEach more, a tree of them: the threads of a large
    // first job come up while it runs. A thread started while every core is busy may wait
    // milliseconds for one, so a program that knows it will want its workers starts them early.
    void startNextLocked(int most = 1) {
        for (int i = 0; i < most && static_cast<int>(threads_.size()) < wanted_; ++i) {
            threads_.emplace_back([this] { serve(); });
        }
    }

    void serve() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            startNextLocked(kStartsEach);
        }
        for (bool justWorked = false;; justWorked = true) {
            if (!(justWorked && linger()) && !takeTicket()) {
                std::unique_lock<std::mutex> lock(mutex_);
                for (;;) {
                    wake_.wait(lock, [&] {
                        return ticketsOf(state_.load(std::memory_order_acquire)) > 0;
                    });
                    if (takeTicket()) break;
                }
            }
            // Wakes up to kWakesEach of those the caller left asleep.
            int unwoken = unwoken_.load(std::memory_order_relaxed);
            int wakes = 0;
            do {
                wakes = std::min(unwoken, kWakesEach);
            } while (wakes > 0 && !unwoken_.compare_exchange_weak(unwoken, unwoken - wakes,
                                                                  std::memory_order_relaxed));
            for (int i = 0; i < wakes; ++i) wake_.notify_one();
            work();
            if (state_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(mutex_);
                finished_.notify_one();
            }
        }
    }

    // Watches for the next job for a while before sleeping: a plot runs its jobs back to back,
    // a few hundred microseconds apart at most, and a loaded machine takes longer than that to
    // wake a sleeping thread. True with a ticket taken.
    bool linger() {
        lingering_.fetch_add(1, std::memory_order_acq_rel);
        const auto until = std::chrono::steady_clock::now() + kLinger;
        bool taken = false;
        for (int looks = 1;; ++looks) {
            if (ticketsOf(state_.load(std::memory_order_acquire)) > 0 && takeTicket()) {
                taken = true;
                break;
            }
            if (looks % 16 == 0 && std::chrono::steady_clock::now() >= until) break;
            std::this_thread::yield();
        }
        lingering_.fetch_sub(1, std::memory_order_acq_rel);
        return taken;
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
    // Under mutex_: the threads, the most helpers a job has asked for, and the first error.
    std::vector<std::thread> threads_;
    int wanted_ = 0;
    std::exception_ptr error_;
    // The job's tickets left (high half) and the workers inside it (low half).
    std::atomic<uint64_t> state_{0};
    std::atomic<int> unwoken_{0};    // wake-ups still to be sent for the tickets
    std::atomic<int> lingering_{0};  // workers looking for a job before they sleep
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

void prepareThreads(int threads) {
    const int helpers = threadCount(threads) - 1;
    if (helpers > 0) workers().prepare(helpers);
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
