// Numbered tasks spread over worker threads that the whole process shares, the caller taking part.
#pragma once

#include <cstddef>

// The most threads a plot may ask for; the programs' --threads options take up to this many.
constexpr int kMostThreads = 1024;

// The number of threads a request means: 0 is one per core, anything else is itself (at least 1,
// at most kMostThreads).
int threadCount(int requested);

// Calls call(context, i) once for every i below count, on up to `threads` threads including the
// caller, and returns when every call has returned. Each thread is given at least
// `tasksPerThread` tasks' worth of the job, so that a small job does not pay for waking threads
// that would have little to do. The tasks must not depend on one another's order. The workers
// are made on first use and kept, asleep while they have nothing to do, so that a frame of a
// redraw does not pay for starting threads and an idle process costs nothing. A call from inside
// a task, or one with a single thread, runs every task on the calling thread. The first
// exception a task throws is thrown again here, after the others have finished.
void runTasks(size_t count, int threads, size_t tasksPerThread, void (*call)(void*, size_t),
              void* context);

// Starts the workers that a job on `threads` threads would wake, without waiting for them, so
// that a program that will run such jobs has them ready: a thread started while the cores are
// busy with a job may wait milliseconds before it first runs.
void prepareThreads(int threads);

template <typename Task>
void parallelFor(size_t count, int threads, size_t tasksPerThread, const Task& task) {
    runTasks(
        count, threads, tasksPerThread,
        [](void* context, size_t i) { (*static_cast<const Task*>(context))(i); },
        const_cast<void*>(static_cast<const void*>(&task)));
}

template <typename Task>
void parallelFor(size_t count, int threads, const Task& task) {
    parallelFor(count, threads, 1, task);
}
