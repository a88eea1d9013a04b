// Keys from a descriptor (standard input): raw bytes decoded into key presses with modifiers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/canvas_events.h"

class KeyReader {
public:
    // `wakeFd`, when not -1, ends a wait as a key would when it becomes readable; its reader
    // empties it. `typed`: bytes already read from `fd` by someone else (keys typed while the
    // terminal was asked what it can do), decoded first.
    explicit KeyReader(int fd, int wakeFd = -1, std::string typed = {})
        : fd_(fd), wakeFd_(wakeFd), pending_(std::move(typed)) {}

    int fd() const { return fd_; }
    bool ended() const { return ended_; }

    // Waits up to `timeoutMs` (-1: without end) for bytes, takes every byte there is and appends
    // the keys they make. A sequence cut short (a lone Esc) waits a moment for the rest before it
    // counts as it stands. A terminal's reply to a question (terminal_query.h) is no key: one
    // that comes after the question was given up is dropped. At the end of the input appends
    // one endOfInput, then nothing more.
    void readKeys(int timeoutMs, std::vector<CanvasEvent>& events);

private:
    // Takes what can be read now, waiting up to `timeoutMs` for the first byte; false when
    // nothing came.
    bool fill(int timeoutMs);

    int fd_;
    int wakeFd_;
    bool ended_ = false;
    bool endReported_ = false;
    std::string pending_;
};
