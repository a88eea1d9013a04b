// Waiting for keys: descriptor 0 and the listener polled together, bytes read one at a time so
// that nothing past the last key the program takes is consumed.
#include "console/keyboard.h"

#include <deque>
#include <string>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "console/console.h"
#include "console/console_listener.h"
#include "console/key_decoder.h"
#include "console/terminal_query.h"

namespace console {
namespace {

// How long the rest of a key may take to arrive: after a lone Esc (or the first byte of a UTF-8
// character) a person could have pressed Esc alone; inside a sequence only the line is slow.
constexpr int kEscapeWaitMs = 30;
constexpr int kSequenceWaitMs = 100;
// How often a listener without a descriptor is asked for keys.
constexpr int kListenerPollMs = 10;

bool inputIsTerminal = false;
bool inputEnded = false;
bool lateReplies = false;         // a query's replies may still come among the keys
std::string undecoded;            // terminal bytes read but not yet part of a key
std::deque<unsigned char> codes;  // decoded codes not yet returned

enum class Read { byte, nothing, ended };

Read readByte(unsigned char& byte) {
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return Read::byte;
    if (n == -1 && (errno == EINTR || errno == EAGAIN)) return Read::nothing;
    // End of a file or pipe, a hung-up terminal (0 or EIO), or a descriptor that cannot be read.
    inputEnded = true;
    return Read::ended;
}

// The next terminal byte within `timeoutMs`; false if none came.
bool nextByteWithin(int timeoutMs, unsigned char& byte) {
    if (inputEnded) return false;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const int ready = poll(&fd, 1, timeoutMs);
        if (ready == 0) return false;
        if (ready == -1) {
            if (errno == EINTR) continue;
            inputEnded = true;
            return false;
        }
        switch (readByte(byte)) {
            case Read::byte:
                return true;
            case Read::ended:
                return false;
            case Read::nothing:
                continue;
        }
    }
}

// Waits for the rest of a key or reply that starts the undecoded bytes: briefly after a lone
// Esc, longer inside a sequence. False if nothing more came.
bool moreUndecoded() {
    unsigned char byte = 0;
    const int wait = undecoded.size() == 1 ? kEscapeWaitMs : kSequenceWaitMs;
    if (!nextByteWithin(wait, byte)) return false;
    undecoded.push_back(static_cast<char>(byte));
    return true;
}

// Drops late replies from the front of the undecoded bytes; false when none is (or can become)
// one, and the bytes are keys.
bool dropReply() {
    for (;;) {
        const ReplyMatch reply = matchReply(undecoded);
        if (reply.length > 0) {
            undecoded.erase(0, reply.length);
            if (reply.last) lateReplies = false;
            return true;
        }
        if (!reply.partial || !moreUndecoded()) return false;
    }
}

void decodeUndecoded() {
    if (lateReplies && dropReply()) return;
    DecodedKey key = decodeKey(undecoded, false);
    while (key.consumed == 0) {
        key = moreUndecoded() ? decodeKey(undecoded, false) : decodeKey(undecoded, true);
    }
    undecoded.erase(0, key.consumed);
    for (int i = 0; i < key.count; ++i) codes.push_back(key.codes[i]);
}

// Blocks until descriptor 0 or the listener has something, and takes in at most one byte.
void waitForInput(ConsoleListener* listener) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {-1, POLLIN, 0}};
    int timeoutMs = -1;
    if (listener != nullptr) {
        fds[1].fd = listener->keyEventFd();
        if (fds[1].fd < 0) timeoutMs = kListenerPollMs;
    }
    const int ready = poll(fds, 2, timeoutMs);
    if (ready == -1) {
        if (errno != EINTR) inputEnded = true;
        return;
    }
    if (fds[0].revents == 0) return;
    unsigned char byte = 0;
    if ((fds[0].revents & POLLNVAL) != 0) {
        inputEnded = true;
    } else if (readByte(byte) == Read::byte) {
        if (inputIsTerminal) {
            undecoded.push_back(static_cast<char>(byte));
        } else {
            codes.push_back(byte);
        }
    }
}

}  // namespace

void giveBackTypedBytes(std::string_view bytes) {
    undecoded.append(bytes);
}

std::string takeGivenBackBytes() {
    std::string taken;
    taken.swap(undecoded);
    return taken;
}

void dropLateReplies() {
    lateReplies = true;
}

void startKeyboard() {
    inputEnded = fcntl(STDIN_FILENO, F_GETFL) == -1;
    inputIsTerminal = !inputEnded && isatty(STDIN_FILENO) == 1;
}

int readKey(ConsoleListener* listener) {
    for (;;) {
        if (!codes.empty()) {
            const unsigned char code = codes.front();
            codes.pop_front();
            return code;
        }
        unsigned char code = 0;
        if (listener != nullptr && listener->takeKey(code)) return code;
        if (!undecoded.empty()) {
            decodeUndecoded();
        } else if (inputEnded) {
            return kEndOfInput;
        } else {
            waitForInput(listener);
        }
    }
}

}  // namespace console
