// The window's X connections: I/O and request error handlers in place before SDL connects, an
// exit hook on the window's connection, and its descriptor.
#include "window/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>

namespace {
std::atomic<bool> connectionLost{false};
// Set while a step runs, on the thread that runs it.
std::jmp_buf* runningStep = nullptr;
pthread_t stepThread;
bool silentStep = false;

// Xlib's default reaction to a fatal I/O error is to print a line and exit. Within a step the
// step is left at once. Elsewhere (another thread) the handler returns; the window's exit
// handler then returns too, after which further Xlib calls on that connection fail quietly.
int onIoError(Display*) {
    const bool first = !connectionLost.exchange(true);
    const bool inStep = runningStep != nullptr && pthread_equal(pthread_self(), stepThread);
    if (first && !(inStep && silentStep)) {
        std::fputs("the connection to the X server was lost; the window is gone\n", stderr);
    }
    if (inStep) std::longjmp(*runningStep, 1);
    return 0;
}
void onConnectionLost(Display*, void*) {
    connectionLost = true;
}

// Xlib's default reaction to a failed request is to print it and exit. A request fails when it
// names a window that has just gone (an event sent back to a client that left, seen under load),
// which is no reason to end the program: the failure is let pass.
int onRequestError(Display*, XErrorEvent*) {
    return 0;
}

using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);

// The hooks are looked up in the libX11 that SDL uses, as nothing else here links it. It is
// loaded here before SDL loads it (the same library then), and stays for the rest of the run.
// XSetIOErrorExitHandler exists since libX11 1.7; with an older library Xlib keeps its default.
void* x11Library() {
    static void* const library = dlopen("libX11.so.6", RTLD_LAZY);
    return library;
}

void installIoErrorHandler() {
    static bool installed = false;
    if (installed || x11Library() == nullptr) return;
    auto setIoErrorHandler =
        reinterpret_cast<SetIoErrorHandler>(dlsym(x11Library(), "XSetIOErrorHandler"));
    if (setIoErrorHandler != nullptr) setIoErrorHandler(onIoError);
    // SDL sets handlers of its own only around single calls and gives this one back after them.
    auto setErrorHandler =
        reinterpret_cast<SetErrorHandler>(dlsym(x11Library(), "XSetErrorHandler"));
    if (setErrorHandler != nullptr) setErrorHandler(onRequestError);
    installed = true;
}

void hookConnectionLoss(Display* display) {
    if (x11Library() == nullptr) return;
    auto setExitHandler =
        reinterpret_cast<SetExitHandler>(dlsym(x11Library(), "XSetIOErrorExitHandler"));
    if (setExitHandler != nullptr) setExitHandler(display, onConnectionLost, nullptr);
}

// Kept apart from anything with a destructor, as the jump leaves this frame's callees unwound.
bool runGuarded(void (*step)(void*), void* data, bool silent) {
    installIoErrorHandler();
    if (connectionLost) return false;
    std::jmp_buf here;
    if (setjmp(here) != 0) {
        runningStep = nullptr;
        return false;
    }
    stepThread = pthread_self();
    silentStep = silent;
    runningStep = &here;
    step(data);
    runningStep = nullptr;
    return !connectionLost;
}
}  // namespace

HeldBrokenPipe::HeldBrokenPipe() {
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &before_);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
}

HeldBrokenPipe::~HeldBrokenPipe() {
    sigset_t pending;
    sigpending(&pending);
    if (!pendingBefore_ && sigismember(&pending, SIGPIPE) == 1) {
        sigset_t brokenPipe;
        sigemptyset(&brokenPipe);
        sigaddset(&brokenPipe, SIGPIPE);
        const timespec now{};
        sigtimedwait(&brokenPipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

bool runX11StartStep(void (*step)(void*), void* data) {
    return runGuarded(step, data, true);
}

bool runX11Step(void (*step)(void*), void* data) {
    return runGuarded(step, data, false);
}

int watchX11Connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return -1;
    }
    hookConnectionLoss(info.info.x11.display);
    return ConnectionNumber(info.info.x11.display);
}

bool x11ConnectionLost() {
    return connectionLost;
}

unsigned long x11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return info.info.x11.window;
}

bool destroysX11Window(const SDL_SysWMmsg* message, unsigned long id) {
    return id != 0 && message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
           message->msg.x11.event.type == DestroyNotify &&
           message->msg.x11.event.xdestroywindow.window == id;
}
