// A private X server for one test: Xvfb on a display number it picks itself, so that tests run
// side by side never meet, stopped when the test ends.
#pragma once

#include <sys/types.h>

#include <string>

class XvfbServer {
public:
    // Starts Xvfb with one screen of the given size ("1280x1024x24") and points DISPLAY at it.
    explicit XvfbServer(const char* screen = "1280x1024x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N" once the server accepts connections; empty if it could not start.
    const std::string& name() const { return name_; }
    // Ends the server now, as when a desktop session goes away.
    void stop();

private:
    pid_t pid_ = -1;
    std::string name_;
};
