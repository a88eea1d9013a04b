// The terminal query: replies told apart from typed bytes as they arrive, one byte at a time so
// that nothing past the last reply is taken from the terminal.
#include "console/terminal_query.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "console/keyboard.h"

namespace console {
namespace {
constexpr char kEscape = '\x1b';
// Longer than any reply asked for here: a longer run is typed text, not a reply.
constexpr std::size_t kLongestReply = 256;

bool isParameter(char c) {
    return (c >= '0' && c <= '9') || c == ';';
}

void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}
}  // namespace

ReplyMatch matchReply(std::string_view bytes) {
    ReplyMatch match;
    if (bytes.empty() || bytes[0] != kEscape) return match;
    if (bytes.size() == 1) {
        match.partial = true;
        return match;
    }
    if (bytes[1] == '[') {
        std::size_t at = 2;
        const bool attributes = at < bytes.size() && bytes[at] == '?';
        if (attributes) ++at;
        while (at < bytes.size() && at < kLongestReply && isParameter(bytes[at])) ++at;
        if (at == bytes.size()) {
            match.partial = at < kLongestReply;
            return match;
        }
        if (attributes && bytes[at] == 'c') {
            match.length = at + 1;
            match.last = true;
        } else if (attributes && bytes[at] == 'S' && at > 3) {
            match.length = at + 1;
        } else if (!attributes && bytes[at] == 't' && at > 2) {
            match.length = at + 1;
        }
        return match;
    }
    if (bytes[1] == '_') {
        if (bytes.size() == 2) {
            match.partial = true;
            return match;
        }
        if (bytes[2] != 'G') return match;
        const std::size_t end = bytes.find(kEscape, 3);
        if (end == std::string_view::npos || end + 1 == bytes.size()) {
            match.partial = bytes.size() < kLongestReply;
        } else if (bytes[end + 1] == '\\') {
            match.length = end + 2;
        }
    }
    return match;
}

bool canAskTerminal() {
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return false;
    struct stat in {};
    struct stat out {};
    if (fstat(STDIN_FILENO, &in) != 0 || fstat(STDOUT_FILENO, &out) != 0) return false;
    if (in.st_rdev != out.st_rdev) return false;
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return false;
    return (mode.c_lflag & (ICANON | ECHO)) == 0;
}

std::vector<std::string> askTerminal(std::string_view query, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    std::fflush(stdout);
    writeAll(query);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> replies;
    std::string pending;  // read, and perhaps the start of a reply
    std::string typed;
    bool answered = false;
    while (!answered) {
        while (!pending.empty()) {
            const ReplyMatch match = matchReply(pending);
            if (match.length > 0) {
                replies.push_back(pending.substr(0, match.length));
                pending.erase(0, match.length);
                answered = match.last;
                if (answered) break;
            } else if (match.partial) {
                break;
            } else {
                typed += pending[0];
                pending.erase(0, 1);
            }
        }
        if (answered) break;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (input.revents & POLLIN) == 0) break;
        char byte = 0;
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n != 1) break;  // the keyboard finds the end of the input on its next read
        pending += byte;
    }
    // An unfinished sequence at the deadline is a key (a lone Esc) or the start of a late reply;
    // the keyboard tells them apart as the rest comes.
    typed += pending;
    giveBackTypedBytes(typed);
    if (!answered) dropLateReplies();
    return replies;
}

}  // namespace console
