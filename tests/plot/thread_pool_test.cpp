// The shared workers: every task exactly once at any thread count, calls from inside a task,
// a task's exception handed to the caller, jobs from several threads at once, the thread limit,
// small jobs kept on few threads and workers started ahead of a job.
#include "plot/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
TEST(ThreadPool, RunsEveryTaskOnce) {
    for (int threads : {0, 1, 2, 3, 7, 15, 40}) {
        for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, size_t{1000}}) {
            std::vector<std::atomic<int>> runs(count);
            parallelFor(count, threads, [&](size_t i) { runs[i].fetch_add(1); });
            for (size_t i = 0; i < count; ++i) {
                ASSERT_EQ(runs[i].load(), 1)
                    << threads << " threads, task " << i << " of " << count;
            }
        }
    }
}

TEST(ThreadPool, RunsTasksOfATaskOnItsOwnThread) {
    std::atomic<int> inner{0};
    parallelFor(8, 4, [&](size_t) {
        const std::thread::id self = std::this_thread::get_id();
        parallelFor(8, 4, [&](size_t) {
            EXPECT_EQ(std::this_thread::get_id(), self);
            inner.fetch_add(1);
        });
    });
    EXPECT_EQ(inner.load(), 64);
}

TEST(ThreadPool, HandsATasksExceptionToTheCaller) {
    std::atomic<int> runs{0};
    EXPECT_THROW(parallelFor(100, 4,
                             [&](size_t i) {
                                 runs.fetch_add(1);
                                 if (i == 17) throw std::runtime_error("task 17");
                             }),
                 std::runtime_error);
    EXPECT_EQ(runs.load(), 100);
    // The workers are still there for the next job.
    std::atomic<int> after{0};
    parallelFor(50, 4, [&](size_t) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 50);
}

TEST(ThreadPool, TakesJobsFromSeveralThreadsAtOnce) {
    std::vector<std::thread> callers;
    std::atomic<long> sum{0};
    for (int c = 0; c < 4; ++c) {
        callers.emplace_back([&] {
            for (int job = 0; job < 50; ++job) {
                parallelFor(20, 3, [&](size_t i) { sum.fetch_add(static_cast<long>(i)); });
            }
        });
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(sum.load(), 4L * 50L * 190L);
}

TEST(ThreadPool, CountsThreads) {
    EXPECT_GE(threadCount(0), 1);
    EXPECT_EQ(threadCount(1), 1);
    EXPECT_EQ(threadCount(7), 7);
    EXPECT_EQ(threadCount(kMostThreads), kMostThreads);
    EXPECT_EQ(threadCount(kMostThreads + 1), kMostThreads);
}

// A job gets no more threads than it has tasksPerThread shares for: one share runs on the caller.
TEST(ThreadPool, GivesSmallJobsFewerThreads) {
    for (size_t count : {size_t{1}, size_t{15}, size_t{31}}) {
        const std::thread::id self = std::this_thread::get_id();
        std::atomic<int> elsewhere{0};
        parallelFor(count, 8, 16, [&](size_t) {
            if (std::this_thread::get_id() != self) elsewhere.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        });
        EXPECT_EQ(elsewhere.load(), 0) << count << " tasks";
    }
    // With shares for several threads, the tasks that sleep are spread over more than one.
    std::mutex mutex;
    std::set<std::thread::id> seen;
    parallelFor(64, 4, 16, [&](size_t) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        std::lock_guard<std::mutex> lock(mutex);
        seen.insert(std::this_thread::get_id());
    });
    EXPECT_GT(seen.size(), 1u);
    EXPECT_LE(seen.size(), 4u);
}

// Jobs one after another with pauses between them, as a redraw makes them: the workers that went
// to sleep wake for the next job, however many tasks it has.
TEST(ThreadPool, WakesSleepingWorkersForEveryJob) {
    for (int job = 0; job < 20; ++job) {
        const size_t count = job % 2 == 0 ? 3 : 500;
        std::vector<std::atomic<int>> runs(count);
        parallelFor(count, 6, [&](size_t i) { runs[i].fetch_add(1); });
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "job " << job;
        if (job % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
// Workers started ahead of the first job, as the render tool starts them, take part in it and in
// the jobs after it; asking for them again, or for one thread, starts nothing new.
TEST(ThreadPool, StartsWorkersAheadOfAJob) {
    prepareThreads(1);
    prepareThreads(10);
    prepareThreads(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int job = 0; job < 3; ++job) {
        std::mutex mutex;
        std::set<std::thread::id> seen;
        std::atomic<int> runs{0};
        parallelFor(100, 10, [&](size_t) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            runs.fetch_add(1);
            std::lock_guard<std::mutex> lock(mutex);
            seen.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(runs.load(), 100);
        EXPECT_GT(seen.size(), 1u) << "job " << job;
        EXPECT_LE(seen.size(), 10u) << "job " << job;
    }
}
}  // namespace
