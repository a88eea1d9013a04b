// The library's state and calls: one screen, the current colour, the display and the snapshot.
#include "graphics/graphics.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/display_choice.h"
#include "graphics/screen.h"
#include "graphics/show_moments.h"
#include "graphics/snapshot.h"
#include "raster/line.h"

namespace {
constexpr int16_t kDefaultColor = 15;

// Outcomes of initgraph, written back into the caller's driver number on failure.
constexpr int16_t kResultOk = 0;
constexpr int16_t kResultNoSuchDriver = -2;
constexpr int16_t kResultNoSuchMode = -10;

Screen screen{};
const CanvasView screenCanvas{screen.pixels, kScreenWidth, kScreenHeight, kScreenWidth};
int16_t color = kDefaultColor;
bool inMode = false;
// The outcome of the last initgraph, kept as a graphics library keeps it; nothing here reads it.
int16_t result = kResultOk;
// Counts changes to the screen, so that an unchanged screen is not written out again.
uint64_t screenVersion = 0;
// Opened when the mode is first entered and, like the mode, never closed.
Display* display = nullptr;
Snapshot snapshot;
DisplayOpeners offered;

void showScreen() {
    if (!inMode) return;
    display->show(screen);
    updateSnapshot(snapshot, screen, screenVersion);
}

class ShowListener final : public console::ConsoleListener {
public:
    void consoleWillWrite() override { showScreen(); }
    void consoleWillWait() override {
        showScreen();
        if (inMode) display->awaitingKey();
    }
    int keyEventFd() override { return inMode ? display->eventFd() : -1; }
    bool takeKey(unsigned char& code) override {
        return inMode && display->pollEvents(screen, code);
    }
};
ShowListener showListener;

void enterMode() {
    std::vector<std::string> notes;
    display = openChosenDisplay(currentDisplaySituation(), offered, notes).release();
    // Through the display: the terminal holds them and prints them below the picture, which
    // would otherwise be drawn over them.
    for (const std::string& note : notes) display->note(note);
    const char* snapshotPath = std::getenv("SURFACES_SNAPSHOT");
    snapshot.path = snapshotPath != nullptr ? snapshotPath : "";
    inMode = true;
    console::setConsoleListener(&showListener);
}
}  // namespace

void offerDisplays(const DisplayOpeners& openers) {
    offered = openers;
}

const Screen& currentScreen() {
    return screen;
}
int16_t currentColor() {
    return color;
}
console::ConsoleListener& screenShowListener() {
    return showListener;
}

void initgraph(int16_t* driver, int16_t* mode, const char*) {
    if (driver == nullptr || mode == nullptr || *driver != VGA) {
        result = kResultNoSuchDriver;
        if (driver != nullptr) *driver = result;
        return;
    }
    if (*mode != VGAHI) {
        result = kResultNoSuchMode;
        *driver = result;
        return;
    }
    std::memset(screen.pixels, 0, sizeof screen.pixels);
    color = kDefaultColor;
    ++screenVersion;
    result = kResultOk;
    if (inMode) {
        display->screenChanged(screen);
    } else {
        enterMode();
    }
}

void setcolor(int16_t newColor) {
    color = newColor;
}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!inMode) return;
    rasterizeLine(screenCanvas, x1, y1, x2, y2, static_cast<uint8_t>(color & 0x0F));
    ++screenVersion;
    display->screenChanged(screen);
}

int16_t getmaxx() {
    return kScreenWidth - 1;
}
int16_t getmaxy() {
    return kScreenHeight - 1;
}
int16_t getmaxcolor() {
    return 15;
}
