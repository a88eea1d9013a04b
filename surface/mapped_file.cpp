// Mapped data files, and the SIGBUS handler that tells a file cut short from a crash.
#include "surface/mapped_file.h"

#include <errno.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#ifndef __EMSCRIPTEN__
#include "raster/output_file_cleanup.h"
#endif

namespace {
#ifndef __EMSCRIPTEN__
// More than the mappings one run holds at once.
constexpr int kSlots = 8;
constexpr size_t kLineBytes = 1024;
enum : int { kFree, kTaken, kActive };

// As with the temporaries' names: a slot's range and line are written before it is marked
// active, so the handler never reads half of them.
std::atomic<int> slotStates[kSlots];
uintptr_t slotBegin[kSlots];
uintptr_t slotEnd[kSlots];
char slotLines[kSlots][kLineBytes];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slot states");

struct sigaction previousAction;
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler takes the ending");

void writeAll(const char* text, size_t left) {
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr);
    for (int i = 0; i < kSlots; ++i) {
        if (slotStates[i].load() != kActive || address < slotBegin[i] || address >= slotEnd[i]) {
            continue;
        }
        // The threads that read the file fault together: one says so, the others wait for the end.
        if (ending.exchange(true)) {
            for (;;) pause();
        }
        showEndingText();
        removeTemporaries();
        writeAll(slotLines[i], std::strlen(slotLines[i]));
        _exit(2);
    }
    const bool isFunction =
        (previousAction.sa_flags & SA_SIGINFO) != 0
            ? previousAction.sa_sigaction != nullptr
            : previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN;
    if (isFunction) {
        if ((previousAction.sa_flags & SA_SIGINFO) != 0) {
            previousAction.sa_sigaction(signal, info, context);
        } else {
            previousAction.sa_handler(signal);
        }
        return;
    }
    // The default action, as if there had been no handler: the fault meets it on return, a
    // signal sent by another process as soon as it is no longer held back.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigfillset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousAction);
    });
}

// The slot that guards [begin, end), or -1 when every slot is taken.
int guard(uintptr_t begin, uintptr_t end, const std::string& name) {
    installHandler();
    std::string line = std::string(program_invocation_short_name) + ": " + name +
                       ": the file was cut short while it was read\n";
    if (line.size() >= kLineBytes) line = line.substr(0, kLineBytes - 5) + "…\n";
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slotStates[i].compare_exchange_strong(expected, kTaken)) continue;
        slotBegin[i] = begin;
        slotEnd[i] = end;
        std::memcpy(slotLines[i], line.c_str(), line.size() + 1);
        slotStates[i].store(kActive);
        return i;
    }
    return -1;
}

void unguard(int slot) {
    slotStates[slot].store(kFree);
}
#else
// A page has no signals, nor another program to cut its files.
int guard(uintptr_t, uintptr_t, const std::string&) {
    return 0;
}
void unguard(int) {}
#endif

size_t pageSize() {
    static const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}
}  // namespace

MappedFile::MappedFile(int fd, size_t offset, size_t size, const std::string& name) {
    const size_t start = offset / pageSize() * pageSize();
    const size_t lead = offset - start;
    if (size == 0) return;
    void* map = mmap(nullptr, size + lead, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
    if (map == MAP_FAILED) return;
    base_ = static_cast<unsigned char*>(map);
    baseSize_ = size + lead;
    data_ = base_ + lead;
    size_ = size;
    const auto begin = reinterpret_cast<uintptr_t>(base_);
    slot_ = guard(begin, begin + baseSize_, name);
    if (slot_ < 0) {
        // Unguarded, a cut would be a crash: the caller reads the file another way.
        munmap(base_, baseSize_);
        base_ = nullptr;
        data_ = nullptr;
        size_ = 0;
        errno = EMFILE;
    }
}

MappedFile::~MappedFile() {
    if (base_ == nullptr) return;
    munmap(base_, baseSize_);
    unguard(slot_);
}

void MappedFile::release(size_t from, size_t to) const {
    const size_t first = static_cast<size_t>(data_ - base_) + from;
    const size_t last = static_cast<size_t>(data_ - base_) + to;
    // Whole pages only: their neighbours may still be read.
    const size_t begin = (first + pageSize() - 1) / pageSize() * pageSize();
    const size_t end = last / pageSize() * pageSize();
    if (begin < end) madvise(base_ + begin, end - begin, MADV_DONTNEED);
}
