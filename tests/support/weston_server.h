// A private Wayland compositor for one test: weston on a socket in a folder of its own, stopped
// when the test ends.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/scratch_folder.h"

class WestonServer {
public:
    // Starts weston with the given back end: "x11" draws into a window on $DISPLAY (whose
    // keyboard becomes the compositor's seat), "headless" draws nowhere and has no seat. The
    // output is width x height.
    WestonServer(const char* backend, int width, int height);
    ~WestonServer();
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;

    // The socket's path, for WAYLAND_DISPLAY, once the compositor accepts connections; empty if
    // it could not start.
    const std::string& socket() const { return socket_; }
    // What weston wrote, for failure messages.
    std::string log() const;

private:
    ScratchFolder folder_;
    pid_t pid_ = -1;
    std::string socket_;
};
