// A fixed registry of temporary file names that a signal handler can unlink.
#include "raster/output_file_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "signals/ending_signals.h"

namespace {
// Enough for every output of a run several times over.
constexpr int kSlots = 32;
enum : int { kFree, kTaken, kActive };

// A slot is taken, its name written, and only then marked active, so a handler never reads a
// half-written name; it is marked free after the file is gone. The states lie together, apart
// from the names, so that looking at them touches one page, not one a slot.
std::atomic<int> slotStates[kSlots];
char slotPaths[kSlots][PATH_MAX];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slot states");

// Written before the handlers are installed, only read by them.
struct sigaction previousActions[NSIG];

// The text written to a descriptor at an ending signal; the descriptor is -1 while there is none.
std::atomic<int> endingFd{-1};
std::atomic<const char*> endingText{nullptr};

void writeEndingText() {
    const int fd = endingFd.load();
    const char* text = endingText.load();
    if (fd < 0 || text == nullptr) return;
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// A hold must cover every thread, not only the one that holds the signals back: a signal for the
// process goes to any thread that does not block it (a worker of the engine, the progress line's).
// So the handlers see the holds: while one lasts, a signal is kept and raised again when the last
// hold ends; once a handler is ending the process, a new hold waits for the end instead of
// creating a file the handler would not see.
constexpr int kEnding = 1 << 30;
std::atomic<int> holds{0};  // the number of holds, plus kEnding while a handler works
std::atomic<int> keptSignal{0};

// True when this handler may go on; otherwise the signal is kept for the end of the holds, or
// another handler is at work already.
// The signal is kept before the holds are looked at: a hold that ends meanwhile either finds it
// and raises it again, or has ended before the look, which then sees no hold and goes on.
bool startHandling(int signal) {
    keptSignal.store(signal);
    for (;;) {
        int state = holds.load();
        if ((state & kEnding) != 0) return false;
        if (state > 0) return false;
        if (holds.compare_exchange_weak(state, kEnding)) {
            keptSignal.store(0);  // handled here
            return true;
        }
    }
}

void onSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // A fault cannot be kept for later: returning would only meet it again, in a loop that the
    // thread holding the signals back may never end.
    if (!isFaultSignal(signal) && !startHandling(signal)) {
        errno = savedErrno;
        return;
    }
    writeEndingText();
    removeTemporaries();
    const struct sigaction& previous = previousActions[signal];
    const bool isFunction = (previous.sa_flags & SA_SIGINFO) != 0
                                ? previous.sa_sigaction != nullptr
                                : previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN;
    if (!isFunction) {
        // Dies by the signal, so the exit status names it.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        sigset_t own;
        sigemptyset(&own);
        sigaddset(&own, signal);
        pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
        raise(signal);
        errno = savedErrno;
        return;
    }
    // As the kernel would have called it: a handler that reset itself expects the default
    // action when it raises the signal again, one without SA_NODEFER expects it held back.
    if ((static_cast<unsigned>(previous.sa_flags) & SA_RESETHAND) != 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
    }
    sigset_t mask = previous.sa_mask;
    if ((previous.sa_flags & SA_NODEFER) != 0) {
        sigset_t own;
        sigemptyset(&own);
        sigaddset(&own, signal);
        pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
    }
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &mask, &before);
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
    } else {
        previous.sa_handler(signal);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    holds.store(0);  // the program's handler returned: the process goes on
    errno = savedErrno;
}

void installHandlers() {
    for (const int signal : endingSignals()) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0) continue;
        const bool ignored = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
        if (ignored) continue;
        previousActions[signal] = current;
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        // On the stack the terminal mode gives its handlers, if it did, so that a stack overflow
        // still reaches this one.
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
        sigfillset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    std::atexit(removeTemporaries);
}

void ensureHandlers() {
    static const bool installed = (installHandlers(), true);
    (void)installed;
}
}  // namespace

int rememberTemporary(const char* path) {
    ensureHandlers();
    const size_t length = std::strlen(path);
    if (length >= sizeof slotPaths[0]) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slotStates[i].compare_exchange_strong(expected, kTaken)) continue;
        std::memcpy(slotPaths[i], path, length + 1);
        slotStates[i].store(kActive);
        return i;
    }
    return -1;
}

void showEndingText() {
    const int savedErrno = errno;
    writeEndingText();
    errno = savedErrno;
}

void forgetTemporary(int slot) {
    if (slot >= 0 && slot < kSlots) slotStates[slot].store(kFree);
}

void removeTemporaries() {
    const int savedErrno = errno;
    for (int i = 0; i < kSlots; ++i) {
        if (slotStates[i].load() == kActive) unlink(slotPaths[i]);
    }
    errno = savedErrno;
}

CleanupSignalsHeld::CleanupSignalsHeld() {
    // A hold keeps signals for the handlers: before they are installed, a signal that reaches a
    // thread not holding it would end the process at once, leaving what the hold creates.
    ensureHandlers();
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : endingSignals()) {
        if (!isFaultSignal(signal)) sigaddset(&held, signal);
    }
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
    for (;;) {
        int state = holds.load();
        if ((state & kEnding) != 0) {
            // A handler is ending the process: nothing more is created.
            const timespec moment{0, 1000000};
            nanosleep(&moment, nullptr);
            continue;
        }
        if (holds.compare_exchange_weak(state, state + 1)) break;
    }
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
    const int left = holds.fetch_sub(1) - 1;
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    if (left == 0) {
        const int kept = keptSignal.exchange(0);
        if (kept != 0) raise(kept);
    }
}

void setEndingText(int fd, const char* text) {
    ensureHandlers();
    endingFd.store(-1);
    endingText.store(text);
    endingFd.store(fd);
}

void clearEndingText() {
    endingFd.store(-1);
}
