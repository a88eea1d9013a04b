// The viewer with nothing to show on: frames of a fixed size, keys from standard input, for
// scripts and tests.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "viewer/key_reader.h"
#include "viewer/viewer_screen.h"

namespace {
// The size is fixed at construction, so waitEvents delivers keys and the end of input but no
// resize.
class OffscreenScreen final : public ViewerScreen {
public:
    OffscreenScreen(int width, int height) : width_(width), height_(height) {}

    int width() const override { return width_; }
    int height() const override { return height_; }

    void waitEvents(std::vector<CanvasEvent>& events, int timeoutMs) override {
        const size_t before = events.size();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // A read can add no event, as when readKeys drops a late terminal reply, so the wait
        // resumes for what is left until the deadline set above.
        while (events.size() == before) {
            const int left = millisecondsLeft(timeoutMs >= 0, until);
            if (left == 0) return;
            keys_.readKeys(left, events);
        }
    }

    // Nothing to do here: runViewer keeps the drawn canvas itself and saves pictures from it.
    void show(const Canvas&, const std::string&) override {}
    void present() override {}

    void say(const std::string& line, bool problem) override {
        std::FILE* to = problem ? stderr : stdout;
        std::fprintf(to, "%s\n", line.c_str());
        // Flushed per line, since stdout to a pipe is buffered and a waiting script would not see
        // the line yet.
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
