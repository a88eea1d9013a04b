// A fixed registry of temporary file names that a signal handler can unlink.
#include "raster/output_file_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

constexpr int kCleanupSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                                   SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// Written before the handlers are installed, only read by them.
struct sigaction previousActions[NSIG];

void onSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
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
    if ((previous.sa_flags & SA_RESETHAND) != 0) {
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
    errno = savedErrno;
}

void installHandlers() {
    for (const int signal : kCleanupSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0) continue;
        const bool ignored = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
        if (ignored) continue;
        previousActions[signal] = current;
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigfillset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    std::atexit(removeTemporaries);
}
}  // namespace

int rememberTemporary(const char* path) {
    static const bool installed = (installHandlers(), true);
    (void)installed;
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
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kCleanupSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
