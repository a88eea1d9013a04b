// A fatal signal while outputs are open leaves the old files whole and no temporary file, and
// the handler that was there before still runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "raster/output_file_cleanup.h"
#include "raster/output_files.h"
#include "tests/support/child_exit.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

void setDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Runs `body` in a child with the cleanup signals at their default actions, and waits for it.
int inChild(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const int s : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGQUIT}) setDefault(s);
        body();
        _exit(0);
    }
    int status = -1;
    if (!waitForExit(pid, 60000, status)) {
        killAndReap(pid);
        ADD_FAILURE() << "the child did not end";
    }
    return status;
}

// Opens two outputs over old files, writes a megabyte into each, and raises the signal.
void writeAndRaise(const ScratchFolder& folder, int signal) {
    OutputFiles outputs;
    std::string error;
    std::FILE* a = outputs.open(folder.file("a.lines"), error);
    std::FILE* b = outputs.open(folder.file("b.png"), error);
    if (a == nullptr || b == nullptr) _exit(3);
    const std::string chunk(1 << 20, 'x');
    std::fwrite(chunk.data(), 1, chunk.size(), a);
    std::fwrite(chunk.data(), 1, chunk.size(), b);
    raise(signal);
}

void makeOldFiles(const ScratchFolder& folder) {
    std::ofstream(folder.file("a.lines")) << "OLD A";
    std::ofstream(folder.file("b.png")) << "OLD B";
}

TEST(OutputSignals, RemoveTheTemporaryFilesAndEndTheProcessBySignal) {
    for (const int signal :
         {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGVTALRM, SIGSYS, SIGTRAP, SIGRTMIN}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder folder;
        makeOldFiles(folder);
        const int status = inChild([&] {
            // No core file from those that would write one.
            struct rlimit none {};
            setrlimit(RLIMIT_CORE, &none);
            writeAndRaise(folder, signal);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << describeStatus(status);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.lines", "b.png"}));
        EXPECT_EQ(readFile(folder.file("a.lines")), "OLD A");
        EXPECT_EQ(readFile(folder.file("b.png")), "OLD B");
    }
}

// Stands for the console's terminal restore: installed first, with SA_RESETHAND and SA_NODEFER,
// it says so and raises the signal again to die by it.
int restoreReport = -1;
void restoreTerminal(int signal) {
    const char done[] = "restored";
    if (write(restoreReport, done, sizeof done - 1) < 0) {
    }
    raise(signal);
}

TEST(OutputSignals, StillCallTheHandlerThatWasThereBefore) {
    ScratchFolder folder;
    makeOldFiles(folder);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const int status = inChild([&] {
        close(report[0]);
        restoreReport = report[1];
        struct sigaction action {};
        action.sa_handler = restoreTerminal;
        action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        writeAndRaise(folder, SIGTERM);
    });
    close(report[1]);
    char buffer[16] = {};
    const ssize_t n = read(report[0], buffer, sizeof buffer);
    close(report[0]);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "restored");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describeStatus(status);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.lines", "b.png"}));
    EXPECT_EQ(readFile(folder.file("a.lines")), "OLD A");
}

TEST(OutputSignals, LeaveAnIgnoredSignalIgnored) {
    // Started under nohup: the hang-up changes nothing, and the outputs are committed.
    ScratchFolder folder;
    makeOldFiles(folder);
    const int status = inChild([&] {
        signal(SIGHUP, SIG_IGN);
        OutputFiles outputs;
        std::string error;
        std::FILE* a = outputs.open(folder.file("a.lines"), error);
        if (a == nullptr) _exit(3);
        std::fputs("NEW A", a);
        raise(SIGHUP);
        _exit(outputs.commit(error) ? 0 : 4);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    EXPECT_EQ(readFile(folder.file("a.lines")), "NEW A");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.lines", "b.png"}));
}

TEST(OutputSignals, CleanupCanBeCalledByAnotherHandler) {
    // removeTemporaries() is what a program's own handler calls when it does not chain.
    ScratchFolder folder;
    makeOldFiles(folder);
    OutputFiles outputs;
    std::string error;
    std::FILE* a = outputs.open(folder.file("a.lines"), error);
    ASSERT_NE(a, nullptr) << error;
    EXPECT_EQ(folder.entries().size(), 3u);
    removeTemporaries();
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.lines", "b.png"}));
    // The commit then fails, naming the file, and the old file stays.
    EXPECT_FALSE(outputs.commit(error));
    EXPECT_EQ(error, folder.file("a.lines") + ": No such file or directory");
    EXPECT_EQ(readFile(folder.file("a.lines")), "OLD A");
}

}  // namespace
