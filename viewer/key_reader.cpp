// Reading and decoding keys: every byte that has arrived is taken, so keys typed while a frame was
// drawn come as one batch.
#include "viewer/key_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/key_decoder.h"
#include "console/terminal_query.h"

namespace {
// How long the rest of an escape sequence may take to follow its first bytes.
constexpr int kSequenceWaitMs = 30;
}  // namespace

bool KeyReader::fill(int timeoutMs) {
    if (ended_) return false;
    bool any = false;
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(p, wakeFd_ >= 0 ? 2 : 1, any ? 0 : timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || p[0].revents == 0) return any;  // the time is up, or woken
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {  // end of file, a closed descriptor, a hung-up terminal
            ended_ = true;
            return any;
        }
        pending_.append(buffer, static_cast<size_t>(n));
        any = true;
    }
}

void KeyReader::readKeys(int timeoutMs, std::vector<CanvasEvent>& events) {
    fill(timeoutMs);
    while (!pending_.empty()) {
        // A slow terminal's answer that came after its question was given up starts with Esc,
        // which would quit; its rest may still be on the way.
        console::ReplyMatch reply = console::matchReply(pending_);
        bool complete = ended_;
        while (reply.partial && !complete) {
            complete = !fill(kSequenceWaitMs);
            reply = console::matchReply(pending_);
        }
        if (reply.length > 0) {
            pending_.erase(0, reply.length);
            continue;
        }
        auto decoded = console::decodeKeyPress(pending_, complete);
        if (decoded.consumed == 0) {
            fill(kSequenceWaitMs);
            decoded = console::decodeKeyPress(pending_, true);
        }
        CanvasEvent event;
        event.kind = CanvasEvent::Kind::key;
        event.key = decoded.key;
        events.push_back(event);
        pending_.erase(0, decoded.consumed);
    }
    if (ended_ && !endReported_) {
        endReported_ = true;
        CanvasEvent end;
        end.kind = CanvasEvent::Kind::endOfInput;
        events.push_back(end);
    }
}
