// The viewer's key reader on a pipe: keys decoded in order, and a terminal's late answers to the
// questions asked at start taken for no key.
#include "viewer/key_reader.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {
using console::KeyName;

class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
    ~Pipe() {
        ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int reader() const { return fds_[0]; }
    void write(const std::string& bytes) const {
        EXPECT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

// The keys read until the end of the input, each as its name and character.
std::vector<std::pair<KeyName, int>> keysUntilTheEnd(KeyReader& keys) {
    std::vector<std::pair<KeyName, int>> read;
    std::vector<CanvasEvent> events;
    while (!keys.ended() || events.empty()) {
        events.clear();
        keys.readKeys(1000, events);
        for (const CanvasEvent& e : events) {
            if (e.kind == CanvasEvent::Kind::key) read.emplace_back(e.key.name, e.key.character);
        }
        if (keys.ended()) break;
    }
    return read;
}

const std::pair<KeyName, int> kS{KeyName::character, 's'};

// On a loaded machine the terminal's answers may come after the viewer gave up waiting for
// them; each begins with Esc, which quits, so they must not reach the controls as keys.
TEST(KeyReader, LateAnswersOfTheTerminalAreNoKeys) {
    const std::string answers[] = {
        "\x1b_Gi=31;OK\x1b\\",      // kitty's graphics answer
        "\x1b[6;18;9t",             // the cell size
        "\x1b[4;1620;1980t",        // the text area in pixels
        "\x1b[?2;0;1000;1000S",     // the sixel limit
        "\x1b[?62;4;22c",           // the device attributes, sent last
        "\x1b_Gi=31;EINVAL\x1b\\",  // an answer refusing a picture
    };
    for (const std::string& answer : answers) {
        Pipe pipe;
        pipe.write("s" + answer + "\x1b[D" + answer + "s");
        pipe.close();
        KeyReader keys(pipe.reader());
        const std::vector<std::pair<KeyName, int>> expected{kS, {KeyName::left, 0}, kS};
        EXPECT_EQ(keysUntilTheEnd(keys), expected) << answer.substr(1);
    }
}

// An answer cut in two by the terminal or the line is put together before it is judged. The rest
// is written as soon as the reader has taken the first part, and must come within the reader's
// short wait, which a loaded machine may let pass: up to three tries (the old reader, which took
// the first part's Esc for the key at once, failed every one).
TEST(KeyReader, AnAnswerInTwoPartsIsStillNoKey) {
    const std::vector<std::pair<KeyName, int>> expected{kS};
    bool dropped = false;
    for (int attempt = 0; attempt < 3 && !dropped; ++attempt) {
        Pipe pipe;
        pipe.write("\x1b_Gi=31;O");
        std::thread rest([&] {
            int waiting = 1;
            while (waiting > 0 && ::ioctl(pipe.reader(), FIONREAD, &waiting) == 0) {
                std::this_thread::yield();
            }
            pipe.write("K\x1b\\s");
            pipe.close();
        });
        KeyReader keys(pipe.reader());
        dropped = keysUntilTheEnd(keys) == expected;
        rest.join();
    }
    EXPECT_TRUE(dropped);
}

// What only begins like an answer stays the keys it is: Esc alone, Esc and a letter, a cursor
// key with modifiers.
TEST(KeyReader, KeysThatBeginLikeAnAnswerStayKeys) {
    const struct {
        std::string bytes;
        std::vector<std::pair<KeyName, int>> keys;
    } cases[] = {
        {"\x1b", {{KeyName::escape, 0}}},
        {"\x1b_", {{KeyName::escape, 0}, {KeyName::character, '_'}}},
        {"\x1b[1;2A", {{KeyName::up, 0}}},
        {"\x1b[5~", {{KeyName::pageUp, 0}}},
    };
    for (const auto& c : cases) {
        Pipe pipe;
        pipe.write(c.bytes);
        pipe.close();
        KeyReader keys(pipe.reader());
        EXPECT_EQ(keysUntilTheEnd(keys), c.keys) << c.bytes.substr(1);
    }
    // Esc alone at a terminal that stays open: it counts once nothing follows it for a moment.
    Pipe open;
    open.write("\x1b");
    KeyReader keys(open.reader());
    std::vector<CanvasEvent> events;
    keys.readKeys(1000, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.name, KeyName::escape);
}

// Keys typed while the terminal was being asked were read by the asking: they come first.
TEST(KeyReader, KeysReadBeforeComeFirst) {
    Pipe pipe;
    pipe.write("s");
    pipe.close();
    KeyReader keys(pipe.reader(), -1, "\x1b[C");
    const std::vector<std::pair<KeyName, int>> expected{{KeyName::right, 0}, kS};
    EXPECT_EQ(keysUntilTheEnd(keys), expected);
}

}  // namespace
