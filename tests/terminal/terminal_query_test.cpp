// Asking the terminal: which bytes are replies, what the replies say, the choice they lead to,
// and the query itself on a pseudo-terminal that answers at once, late or never, with keys typed
// around the replies arriving at the keyboard in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "console/terminal_query.h"
#include "terminal/terminal_answers.h"
#include "terminal/terminal_format.h"
#include "tests/support/monotonic_ms.h"

namespace {

// --- Telling replies from keys ------------------------------------------------------------

TEST(TerminalReply, RepliesAreToldFromKeys) {
    const struct {
        const char* bytes;
        size_t length;
        bool partial;
        bool last;
    } cases[] = {
        {"\x1b[?62;4;22c", 11, false, true},    // device attributes, with sixels
        {"\x1b[?64;1;2;6c~", 12, false, true},  // and what follows is not part of it
        {"\x1b[?1;2c", 7, false, true},
        {"\x1b[6;13;6t", 9, false, false},           // cell size
        {"\x1b[4;480;640t", 12, false, false},       // text area
        {"\x1b[?2;0;1000;1000S", 17, false, false},  // largest sixel image
        {"\x1b_Gi=31;OK\x1b\\", 12, false, false},
        {"\x1b_Gi=31;ENOENT:no\x1b\\x", 19, false, false},
        // Unfinished: wait for more.
        {"\x1b", 0, true, false},
        {"\x1b[", 0, true, false},
        {"\x1b[?62;4", 0, true, false},
        {"\x1b[6;13", 0, true, false},
        {"\x1b_", 0, true, false},
        {"\x1b_Gi=31;OK", 0, true, false},
        {"\x1b_Gi=31;OK\x1b", 0, true, false},
        // Keys, not replies.
        {"a", 0, false, false},
        {"\x1b[A", 0, false, false},
        {"\x1b[1;5A", 0, false, false},
        {"\x1b[15~", 0, false, false},
        {"\x1bOP", 0, false, false},
        {"\x1bx", 0, false, false},
        {"\x1b[t", 0, false, false},
        {"\x1b_x", 0, false, false},
        {"\x1b_Gi=31;OK\x1bx", 0, false, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* p = c.bytes; *p != '\0'; ++p)
            shown += *p == '\x1b' ? std::string("\\e") : std::string(1, *p);
        SCOPED_TRACE(shown);
        const console::ReplyMatch match = console::matchReply(c.bytes);
        EXPECT_EQ(match.length, c.length);
        EXPECT_EQ(match.partial, c.partial);
        EXPECT_EQ(match.last, c.last);
    }
    EXPECT_FALSE(console::matchReply(std::string(300, ';').insert(0, "\x1b[")).partial)
        << "a sequence longer than any reply is not waited on";
}

TEST(TerminalAnswers, ReadFromTheReplies) {
    const struct {
        std::vector<std::string> replies;
        bool answered, sixel, kitty;
        int cellWidth, cellHeight, areaWidth, areaHeight;
        int sixelWidth = 0, sixelHeight = 0;
    } cases[] = {
        {{}, false, false, false, 0, 0, 0, 0},
        {{"\x1b[?63;1;2;4;6;9;15;16;17;18;21;22;28c"}, true, true, false, 0, 0, 0, 0},  // xterm
                                                                                        // vt340
        {{"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, true, false, false, 0, 0, 0, 0},   // xterm
        {{"\x1b[?4;6c"}, true, false, false, 0, 0, 0, 0},  // 4 as the class is no feature
        {{"\x1b_Gi=31;OK\x1b\\", "\x1b[6;20;10t", "\x1b[4;960;1280t", "\x1b[?62;c"},
         true,
         false,
         true,
         10,
         20,
         1280,
         960},
        {{"\x1b_Gi=31;ENOENT:bad\x1b\\", "\x1b[?62;4c"}, true, true, false, 0, 0, 0, 0},
        {{"\x1b_Gi=7;OK\x1b\\", "\x1b[?62c"}, true, false, false, 0, 0, 0, 0},
        {{"\x1b[6;99999;1t"}, false, false, false, 1, 65535, 0, 0},
        {{"\x1b[?2;0;1000;1000S", "\x1b[?2;3;0S"}, false, false, false, 0, 0, 0, 0, 1000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replies.empty() ? "no replies" : c.replies.back().substr(1));
        const TerminalAnswers a = readTerminalAnswers(c.replies);
        EXPECT_EQ(a.answered, c.answered);
        EXPECT_EQ(a.sixel, c.sixel);
        EXPECT_EQ(a.kitty, c.kitty);
        EXPECT_EQ(a.cellWidth, c.cellWidth);
        EXPECT_EQ(a.cellHeight, c.cellHeight);
        EXPECT_EQ(a.areaWidth, c.areaWidth);
        EXPECT_EQ(a.areaHeight, c.areaHeight);
        EXPECT_EQ(a.sixelWidth, c.sixelWidth);
        EXPECT_EQ(a.sixelHeight, c.sixelHeight);
    }
}

TEST(TerminalAnswers, DecideTheProtocolWhenGiven) {
    using P = TerminalProtocol;
    TerminalAnswers sixel;
    sixel.answered = sixel.sixel = true;
    TerminalAnswers kitty;
    kitty.answered = kitty.kitty = true;
    TerminalAnswers plain;
    plain.answered = true;
    const TerminalAnswers silent;
    const struct {
        std::vector<std::string> environment;
        const TerminalAnswers* answers;
        P protocol;
    } cases[] = {
        // xterm's environment is the same with and without sixels: its answer tells.
        {{"TERM=xterm"}, &sixel, P::sixel},
        {{"TERM=xterm"}, &plain, P::symbols},
        {{"TERM=xterm-256color"}, &kitty, P::kitty},
        {{"TERM=mlterm"}, &plain, P::symbols},
        {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, &sixel, P::iterm},
        // No answer in time: the terminal database decides, as without asking.
        {{"TERM=mlterm"}, &silent, P::sixel},
        {{"TERM=xterm"}, &silent, P::symbols},
        {{"TERM=xterm-kitty"}, nullptr, P::kitty},
        // Multiplexers and the setting win over any answer.
        {{"TERM=xterm", "TMUX=/tmp/tmux-0/default,1,0"}, &sixel, P::symbols},
        {{"TERM=xterm", "STY=1234.pts-0.host"}, &kitty, P::symbols},
        {{"TERM=screen-256color"}, &sixel, P::symbols},
        {{"TERM=xterm", "SURFACES_TERMINAL=symbols"}, &kitty, P::symbols},
        {{"TERM=xterm", "SURFACES_TERMINAL=iterm"}, &sixel, P::iterm},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& e : c.environment) trace += e + " ";
        SCOPED_TRACE(trace);
        std::vector<std::string> copy = c.environment;
        std::vector<char*> pointers;
        for (std::string& entry : copy) pointers.push_back(entry.data());
        pointers.push_back(nullptr);
        std::string note;
        const TerminalFormat format = chooseTerminalFormat(pointers.data(), c.answers, note);
        EXPECT_EQ(protocolName(format.protocol), std::string(protocolName(c.protocol)));
    }
}

TEST(TerminalAnswers, OnlyATerminalOfItsOwnIsAsked) {
    const struct {
        std::vector<std::string> environment;
        bool asked;
    } cases[] = {
        {{"TERM=xterm"}, true},
        {{"TERM=xterm-256color", "SURFACES_TERMINAL=sixel"}, true},  // for its cell size
        {{"TERM=xterm", "TMUX=/tmp/tmux-0/default,1,0"}, false},
        {{"TERM=tmux-256color"}, false},
        {{"TERM=screen"}, false},
        {{"TERM=xterm", "STY=1234.pts-0.host"}, false},
        {{"TERM=linux"}, false},
        {{"TERM=linux-16color"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> copy = c.environment;
        std::vector<char*> pointers;
        for (std::string& entry : copy) pointers.push_back(entry.data());
        pointers.push_back(nullptr);
        EXPECT_EQ(worthAsking(pointers.data()), c.asked) << c.environment[0];
    }
}

// --- The query on a pseudo-terminal -------------------------------------------------------

// Standard input and output on a pseudo-terminal in key-at-a-time mode, for the length of a test;
// the test plays the terminal on the other side.
class QueriedTerminal {
public:
    QueriedTerminal() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            master_ = slave_ = -1;
            return;
        }
        termios mode{};
        tcgetattr(slave_, &mode);
        cfmakeraw(&mode);
        tcsetattr(slave_, TCSANOW, &mode);
        std::fflush(stdout);
        savedIn_ = dup(STDIN_FILENO);
        savedOut_ = dup(STDOUT_FILENO);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        console::startKeyboard();
    }
    ~QueriedTerminal() {
        if (savedIn_ >= 0) {
            std::fflush(stdout);
            dup2(savedIn_, STDIN_FILENO);
            dup2(savedOut_, STDOUT_FILENO);
            close(savedIn_);
            close(savedOut_);
            console::startKeyboard();
        }
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool ready() const { return master_ >= 0; }
    // As if typed at the terminal, or sent by it.
    void send(const std::string& bytes) const {
        ssize_t written = write(master_, bytes.data(), bytes.size());
        (void)written;
    }
    // What the program wrote, waiting up to `ms` for `size` bytes.
    std::string received(size_t size, int ms) const {
        std::string bytes;
        const long long end = nowMs() + ms;
        while (bytes.size() < size && nowMs() < end) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 10) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    int savedIn_ = -1;
    int savedOut_ = -1;
};

const std::string kQuestions = kTerminalQuestions;
const std::string kAnswer = "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;480;800t\x1b[?62;4;22c";

// The next `count` keys from the keyboard.
std::string keys(size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += static_cast<char>(console::readKey(nullptr));
    return out;
}

TEST(TerminalQuery, OnlyATerminalInKeyAtATimeModeIsAsked) {
    QueriedTerminal terminal;
    ASSERT_TRUE(terminal.ready());
    // Nothing here writes to standard output, so the checks may fail while it is the terminal.
    EXPECT_TRUE(console::canAskTerminal());
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    termios lines = mode;
    lines.c_lflag |= ICANON | ECHO;
    tcsetattr(STDIN_FILENO, TCSANOW, &lines);
    EXPECT_FALSE(console::canAskTerminal()) << "replies would be echoed and held for a line";
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    const int null = open("/dev/null", O_RDONLY);
    const int saved = dup(STDIN_FILENO);
    dup2(null, STDIN_FILENO);
    EXPECT_FALSE(console::canAskTerminal()) << "the replies come to the terminal, not here";
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(null);
}

// Each case: keys typed before the query, the terminal's answer split in two between its replies
// with keys there (a terminal sends each reply whole), then keys after it. Every key arrives once,
// in order; the answer never shows as keys.
TEST(TerminalQuery, KeysAroundTheRepliesArriveInOrder) {
    const struct {
        const char* name;
        std::string before, firstPart, between, secondPart, after;
        int delayMs;  // before the answer starts
        bool answered;
    } cases[] = {
        {"answers at once", "", kAnswer, "", "", "", 0, true},
        {"keys before", "ab", kAnswer, "", "", "", 0, true},
        {"keys inside", "a", kAnswer.substr(0, 12), "xy", kAnswer.substr(12), "", 0, true},
        {"arrow key before and inside", "\x1b[A", kAnswer.substr(0, 22), "\x1b[B",
         kAnswer.substr(22), "", 10, true},
        {"never answers", "q", "", "", "", "", 0, false},
        {"answers late", "q", "", "", kAnswer, "z", 300, false},
        {"late, with keys inside", "", kAnswer.substr(0, 34), "k", kAnswer.substr(34), "m", 200,
         false},
        {"Esc typed alone", "\x1b", "", "", "", "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Test messages go to standard output: the terminal is given back before any is written.
        auto playing = std::make_unique<QueriedTerminal>();
        const QueriedTerminal& terminal = *playing;
        ASSERT_TRUE(terminal.ready());
        terminal.send(c.before);
        std::thread player([&] {
            if (terminal.received(kQuestions.size(), 2000) != kQuestions) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
            terminal.send(c.firstPart);
            std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs > 0 ? 20 : 0));
            terminal.send(c.between);
            terminal.send(c.secondPart);
            terminal.send(c.after);
            terminal.send("!");  // the last key: nothing after it is left over
        });
        const long long start = nowMs();
        const std::vector<std::string> replies =
            console::askTerminal(kTerminalQuestions, kTerminalAnswerMs);
        const long long took = nowMs() - start;
        // Before, between and after, as keys: the arrows as 0 and their scan codes.
        std::string expected = c.before + c.between + c.after + "!";
        for (const auto& [sequence, codes] :
             {std::pair<std::string, std::string>{"\x1b[A", std::string("\0H", 2)},
              {"\x1b[B", std::string("\0P", 2)}}) {
            for (size_t at; (at = expected.find(sequence)) != std::string::npos;)
                expected.replace(at, sequence.size(), codes);
        }
        const std::string got = keys(expected.size());
        player.join();
        playing.reset();
        EXPECT_EQ(got, expected);
        const TerminalAnswers answers = readTerminalAnswers(replies);
        EXPECT_EQ(answers.answered, c.answered);
        if (c.answered) {
            EXPECT_TRUE(answers.kitty && answers.sixel);
            EXPECT_EQ(answers.cellWidth, 10);
            EXPECT_EQ(answers.areaWidth, 800);
            EXPECT_LT(took, 1000) << "the answer ends the wait";
        } else {
            EXPECT_GE(took, kTerminalAnswerMs) << "gave up before the deadline";
            EXPECT_LT(took, 5000);
        }
        std::cout << "[ query    ] " << c.name << ": " << took << " ms\n";
    }
}

}  // namespace
