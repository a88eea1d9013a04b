// SURFACES_SNAPSHOT: the screen written at each show moment, and a failure reported once.
#include "graphics/snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "console/console.h"
#include "fresh_process.h"
#include "graphics/graphics.h"
#include "graphics/show_moments.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"

namespace {

// The sizes are compared before the pixels, because std::equal reads as many screen pixels as the
// file has indices and would run past the end of the screen for a larger picture.
bool fileShowsScreen(const std::string& path) {
    const DecodedPng png = decodePng(readFile(path));
    const Screen& screen = currentScreen();
    return png.ok && png.indices.size() == sizeof screen.pixels &&
           std::equal(png.indices.begin(), png.indices.end(), std::begin(screen.pixels));
}

void enterMode() {
    int16_t driver = VGA;
    int16_t mode = VGAHI;
    initgraph(&driver, &mode, nullptr);
}

TEST(Snapshot, IsWrittenAtEveryShowMoment) {
    expectInFreshProcess(
        [] {
            ScratchFolder folder;
            const std::string path = folder.file("shown.png");
            setenv("SURFACES_SNAPSHOT", path.c_str(), 1);
            enterMode();
            line(0, 0, 639, 479);
            // Drawing alone shows nothing.
            EXPECT_FALSE(std::filesystem::exists(path));
            screenShowListener().consoleWillWrite();
            EXPECT_TRUE(fileShowsScreen(path));
            setcolor(4);
            // Changes the picture, so that the file from the first show moment no longer matches
            // and has to be replaced.
            line(639, 0, 0, 479);
            screenShowListener().consoleWillWait();
            EXPECT_TRUE(fileShowsScreen(path));
            // Entering again clears the screen, so the file must now be all black.
            enterMode();
            screenShowListener().consoleWillWrite();
            EXPECT_TRUE(fileShowsScreen(path));
            // No temporary file may be left next to the snapshot.
            EXPECT_EQ(folder.entries(), std::vector<std::string>{"shown.png"});
        },
        "^$");
}

TEST(Snapshot, IsWrittenWhenTheProgramWritesToTheConsole) {
    expectInFreshProcess(
        [] {
            ScratchFolder folder;
            const std::string path = folder.file("shown.png");
            setenv("SURFACES_SNAPSHOT", path.c_str(), 1);
            // Prints no text, yet counts as a console write, which is what triggers the snapshot
            // once the mode is entered.
            console::printf("%s", "");
            EXPECT_FALSE(std::filesystem::exists(path));  // not in the mode yet
            enterMode();
            setcolor(10);
            line(5, 400, 600, 20);
            console::printf("%s", "");
            EXPECT_TRUE(fileShowsScreen(path));
        },
        "^$");
}

TEST(Snapshot, ReportsAFailureOnceAndCarriesOn) {
    expectInFreshProcess(
        [] {
            ScratchFolder folder;
            const std::string path = folder.file("missing/shown.png");
            setenv("SURFACES_SNAPSHOT", path.c_str(), 1);
            enterMode();
            line(0, 0, 639, 479);
            screenShowListener().consoleWillWrite();
            // An unchanged screen is not written again, so this line is needed to make the second
            // show moment try once more. The pattern then allows a single message for both
            // failures.
            line(0, 479, 639, 0);
            screenShowListener().consoleWillWait();
            EXPECT_EQ(currentScreen().pixels[0], 15);
            // Index 479 * 640 is the bottom left pixel, set by the second line: drawing goes on
            // after the failed write.
            EXPECT_EQ(currentScreen().pixels[479 * kScreenWidth], 15);
        },
        "^SURFACES_SNAPSHOT: cannot write /.*/missing/shown.png: No such file or directory\n$");
}

TEST(Snapshot, WritesOnlyWhenTheScreenChanged) {
    ScratchFolder folder;
    Snapshot snapshot;
    snapshot.path = folder.file("s.png");
    static Screen screen{};
    // The last argument tells one state of the screen from the next: with 1 again nothing is
    // written, with 2 the file comes back.
    updateSnapshot(snapshot, screen, 1);
    ASSERT_TRUE(std::filesystem::exists(snapshot.path));
    // With the file gone, a second write would show at once.
    std::filesystem::remove(snapshot.path);
    updateSnapshot(snapshot, screen, 1);
    EXPECT_FALSE(std::filesystem::exists(snapshot.path));
    screen.pixels[5] = 3;
    updateSnapshot(snapshot, screen, 2);
    EXPECT_EQ(decodePng(readFile(snapshot.path)).indices[5], 3);
}

}  // namespace
