// The render tool ended by a signal, or by a failed write, in the middle of a large line log:
// the old files stay whole and no temporary file is left.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "program_run.h"
#include "tests/support/child_exit.h"
#include "tests/support/file_contents.h"
#include "tests/support/monotonic_ms.h"
#include "tests/support/scratch_folder.h"

namespace {

// About 36 million segments, some hundreds of megabytes of log: far more than is written in the
// moment the test waits for.
ProgramLaunch largeRun(const ScratchFolder& folder) {
    ProgramLaunch launch;
    launch.args = {
        SURFACES_RENDER,          "a",     "--x=-3,3,0.001",      "--y=-3,3,0.001", "--lines",
        folder.file("big.lines"), "--png", folder.file("big.png")};
    return launch;
}

void makeOldFiles(const ScratchFolder& folder) {
    std::ofstream(folder.file("big.lines")) << "OLD LOG";
    std::ofstream(folder.file("big.png")) << "OLD PICTURE";
}

// The size of the temporary line log, or -1 while there is none.
long long temporaryLogSize(const ScratchFolder& folder) {
    for (const std::string& entry : folder.entries()) {
        if (entry.rfind(".big.lines.surfaces-tmp-", 0) == 0) {
            return static_cast<long long>(readFile(folder.file(entry)).size());
        }
    }
    return -1;
}

TEST(RenderSignals, LeaveTheOldFilesAndNoTemporaryFile) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder folder;
        makeOldFiles(folder);
        const ProgramLaunch launch = largeRun(folder);
        RunningChild child = startProgram(launch);
        ASSERT_NE(child.pid, -1);
        // Signalled while the log is being written, well past its first chunks.
        const long long deadline = nowMs() + 60000;
        while (temporaryLogSize(folder) < (4 << 20) && nowMs() < deadline) usleep(20000);
        ASSERT_GE(temporaryLogSize(folder), 4 << 20) << "the log never grew";
        kill(child.pid, signal);
        const ProgramEnd end = finishProgram(child);
        ASSERT_FALSE(end.timedOut);
        EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == signal)
            << describeStatus(end.status);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"big.lines", "big.png"}));
        EXPECT_EQ(readFile(folder.file("big.lines")), "OLD LOG");
        EXPECT_EQ(readFile(folder.file("big.png")), "OLD PICTURE");
    }
}

TEST(RenderSignals, AFailedWriteLeavesTheOldFilesAndNoTemporaryFile) {
    // A file size limit stands for a full disk: the write fails part way with EFBIG.
    ScratchFolder folder;
    makeOldFiles(folder);
    ProgramLaunch launch = largeRun(folder);
    // A grid of 360 000 points (some megabytes of log) is enough and quick also with sanitizers.
    launch.args[2] = "--x=-3,3,0.01";
    launch.args[3] = "--y=-3,3,0.01";
    launch.fileSizeLimit = 256 << 10;
    const ProgramEnd end = runProgram(launch);
    ASSERT_FALSE(end.timedOut);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 2)
        << describeStatus(end.status);
    EXPECT_EQ(end.err, "surfaces-render: " + folder.file("big.lines") + ": File too large\n");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"big.lines", "big.png"}));
    EXPECT_EQ(readFile(folder.file("big.lines")), "OLD LOG");
    EXPECT_EQ(readFile(folder.file("big.png")), "OLD PICTURE");
}

}  // namespace
