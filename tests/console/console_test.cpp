// The console calls without a terminal: toupper, and getch on pipes, closed input and listeners.
#include "console/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/console_listener.h"

namespace {

TEST(Toupper, OnlyLowerCaseLettersChange) {
    for (int code = 0; code < 256; ++code) {
        const int expected = code >= 'a' && code <= 'z' ? code - 32 : code;
        EXPECT_EQ(console::toupper(code), expected) << code;
    }
}

// Runs `body` in a child process whose standard input is the read end of a pipe holding `input`;
// the write end is closed first unless `keepWriting`. The body returns "" or what went wrong. A
// wait that hangs is ended by an alarm and fails the test.
void inChild(const std::string& input, bool keepWriting, const std::function<std::string()>& body) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        alarm(20);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        if (!keepWriting) close(fds[1]);
        const std::string failure = body();
        if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
        std::fflush(nullptr);
        _exit(failure.empty() ? 0 : 1);
    }
    close(fds[0]);
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

std::string expectKeys(std::initializer_list<int> keys) {
    std::string failure;
    for (const int expected : keys) {
        const int got = console::getch();
        if (got != expected) {
            failure +=
                "expected " + std::to_string(expected) + ", got " + std::to_string(got) + "; ";
        }
    }
    return failure;
}

TEST(Getch, PipeBytesAreTheKeysAsTheyAre) {
    inChild("b\x1b[A\x7f\r\n", false, [] {
        return expectKeys({'b', 27, '[', 'A', 127, '\r', '\n', console::kEndOfInput});
    });
}

TEST(Getch, EndOfInputEveryTime) {
    inChild("", false, [] {
        return expectKeys({console::kEndOfInput, console::kEndOfInput, console::kEndOfInput});
    });
}

TEST(Getch, FlushOfStdinLosesNoKey) {
    inChild("xyz", false, [] {
        std::string failure = expectKeys({'x'});
        console::fflush(stdin);
        failure += expectKeys({'y'});
        console::fflush(stdin);
        return failure + expectKeys({'z', console::kEndOfInput});
    });
}

TEST(Getch, ClosedStandardInputEndsAtOnce) {
    inChild("", false, [] {
        close(STDIN_FILENO);
        return expectKeys({console::kEndOfInput, console::kEndOfInput});
    });
}

TEST(Getch, InputClosedWhileWaitingEndsTheWait) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t writer = fork();
    ASSERT_NE(writer, -1);
    if (writer == 0) {  // holds the write end for a moment, then closes it by exiting
        close(fds[0]);
        usleep(200 * 1000);
        _exit(0);
    }
    close(fds[1]);
    inChild("", false, [&] {
        dup2(fds[0], STDIN_FILENO);
        return expectKeys({console::kEndOfInput});
    });
    close(fds[0]);
    waitpid(writer, nullptr, 0);
}

// A listener whose keys come from a pipe of its own, after `idleCalls` calls without a key.
class PipeListener : public console::ConsoleListener {
public:
    explicit PipeListener(bool offerFd, int idleCalls) : offerFd_(offerFd), idleCalls_(idleCalls) {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~PipeListener() {
        close(fds_[0]);
        close(fds_[1]);
    }
    void send(const std::string& keys) {
        if (write(fds_[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) abort();
    }
    void consoleWillWrite() override { ++writes; }
    void consoleWillWait() override { ++waits; }
    int keyEventFd() override { return offerFd_ ? fds_[0] : -1; }
    bool takeKey(unsigned char& code) override {
        ++takeCalls;
        if (idleCalls_ > 0) {
            --idleCalls_;
            return false;
        }
        pollfd fd{fds_[0], POLLIN, 0};
        return poll(&fd, 1, 0) == 1 && read(fds_[0], &code, 1) == 1;
    }
    int writes = 0, waits = 0, takeCalls = 0;

private:
    bool offerFd_;
    int idleCalls_;
    int fds_[2];
};

TEST(Getch, KeysFromTheListenerWhileTheKeyboardIsSilent) {
    for (const bool offerFd : {true, false}) {
        inChild("", true, [offerFd] {
            PipeListener listener(offerFd, 3);
            console::setConsoleListener(&listener);
            listener.send(std::string("\0H", 2));
            std::string failure = expectKeys({0, 'H'});
            console::printf("%s", "");
            console::setConsoleListener(nullptr);
            if (listener.waits != 2) failure += "waits " + std::to_string(listener.waits) + "; ";
            if (listener.writes != 1) failure += "writes " + std::to_string(listener.writes) + "; ";
            return failure;
        });
    }
}

TEST(Getch, KeyboardAndListenerKeysBothCount) {
    inChild("k", true, [] {
        PipeListener listener(true, 0);
        console::setConsoleListener(&listener);
        listener.send("w");
        // Both are there before the call: which comes first is not fixed, but both arrive.
        const int first = console::getch();
        const int second = console::getch();
        console::setConsoleListener(nullptr);
        if (first + second != 'k' + 'w' || first == second) {
            return "got " + std::to_string(first) + " and " + std::to_string(second);
        }
        return std::string();
    });
}

}  // namespace
