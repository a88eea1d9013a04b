// The viewer with nothing to show on: frames of a fixed size, keys from standard input, for
// scripts and tests.
#include <unistd.h>

#include <cstdio>

#include "viewer/key_reader.h"
#include "viewer/viewer_screen.h"

namespace {
class OffscreenScreen final : public ViewerScreen {
public:
    OffscreenScreen(int width, int height) : width_(width), height_(height) {}

    int width() const override { return width_; }
    int height() const override { return height_; }

    void waitEvents(std::vector<CanvasEvent>& events) override {
        const size_t before = events.size();
        while (events.size() == before) keys_.readKeys(-1, events);
    }

    void show(const Canvas&, const std::string&) override {}
    void present() override {}

    void say(const std::string& line, bool problem) override {
        std::FILE* to = problem ? stderr : stdout;
        std::fprintf(to, "%s\n", line.c_str());
        std::fflush(to);
    }

private:
    int width_, height_;
    KeyReader keys_{STDIN_FILENO};
};
}  // namespace

std::unique_ptr<ViewerScreen> openOffscreenScreen(int width, int height) {
    return std::make_unique<OffscreenScreen>(width, height);
}
