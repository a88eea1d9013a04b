// Finding out about the terminal, once, before the first picture.
#include "terminal/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/terminal_query.h"
#include "terminal/terminal_answers.h"
#include "text/quote.h"

extern char** environ;

namespace {
// A terminal that tells its pixel size neither through the kernel nor when asked is taken to have
// cells of this size.
constexpr int kFallbackCellWidth = 10;
constexpr int kFallbackCellHeight = 20;
constexpr int kWriteStallMs = 2000;
// The largest sixel image of a terminal that does not tell: xterm's default, beyond which it
// shows nothing at all.
constexpr int kUntoldSixelWidth = 1000;
constexpr int kUntoldSixelHeight = 1000;
// A sixel image is drawn in bands of six rows, and xterm drops a band that reaches past its
// limit, even the rows of it inside: an image keeps to the whole bands within the limit.
constexpr int kSixelBandRows = 6;

// The cell size that the terminal's answers give, or the usual one.
CellSize cellSizeOf(const TerminalAnswers& answers) {
    if (answers.cellWidth > 0 && answers.cellHeight > 0) {
        return {answers.cellWidth, answers.cellHeight};
    }
    winsize window{};
    if (answers.areaWidth > 0 && answers.areaHeight > 0 &&
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0 &&
        answers.areaWidth >= window.ws_col && answers.areaHeight >= window.ws_row) {
        return {answers.areaWidth / window.ws_col, answers.areaHeight / window.ws_row};
    }
    return {kFallbackCellWidth, kFallbackCellHeight};
}

// That cell size, and the largest image when the picture is one.
CellSize answeredCellSize(const TerminalAnswers& answers, TerminalProtocol protocol) {
    CellSize cell = cellSizeOf(answers);
    if (protocol == TerminalProtocol::sixel) {
        const bool told = answers.sixelWidth > 0 && answers.sixelHeight > 0;
        cell.imageWidth = told ? answers.sixelWidth : kUntoldSixelWidth;
        const int height = told ? answers.sixelHeight : kUntoldSixelHeight;
        cell.imageHeight = std::max(kSixelBandRows, height / kSixelBandRows * kSixelBandRows);
    }
    return cell;
}
}  // namespace

bool startTerminalSession(TerminalSession& session, std::string& reason) {
    if (isatty(STDOUT_FILENO) != 1) {
        reason = "standard output is not a terminal";
        return false;
    }
    const char* term = std::getenv("TERM");
    const char* forced = std::getenv(kTerminalSetting);
    const bool dumb = term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0;
    if (dumb && (forced == nullptr || forced[0] == '\0')) {
        reason =
            "the terminal shows no colours (TERM=" + shellQuote(term != nullptr ? term : "") + ")";
        return false;
    }
    // Asked before the first picture, and only where the answers are the terminal's own.
    TerminalAnswers answers;
    const bool asked = worthAsking(environ) && console::canAskTerminal();
    if (asked) {
        answers = readTerminalAnswers(console::askTerminal(kTerminalQuestions, kTerminalAnswerMs));
    }
    session.note.clear();
    session.format = chooseTerminalFormat(environ, asked ? &answers : nullptr, session.note);
    session.cell = answeredCellSize(answers, session.format.protocol);
    return true;
}

TerminalSize currentTerminalSize(const CellSize& cell) {
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 ||
        window.ws_row == 0) {
        return {80, 24, cell.width, cell.height, cell.imageWidth, cell.imageHeight};
    }
    TerminalSize size{window.ws_col,
                      window.ws_row,
                      window.ws_xpixel / window.ws_col,
                      window.ws_ypixel / window.ws_row,
                      cell.imageWidth,
                      cell.imageHeight};
    if (size.cellWidth == 0 || size.cellHeight == 0) {
        size.cellWidth = cell.width;
        size.cellHeight = cell.height;
    }
    return size;
}

void writeToTerminal(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, kWriteStallMs) <= 0) return;
        } else {
            return;
        }
    }
}
