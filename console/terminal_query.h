// Asking the terminal what it can do: a query written to it, its replies read back from the
// keyboard's descriptor within a deadline, and every other byte kept as a typed key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The reply that starts `bytes`, if one does: a primary device attributes report (CSI ? ... c),
// a graphics attributes report (CSI ? ... S), a window or cell size report (CSI digits ; ... t)
// or a kitty graphics answer (ESC _ G ... ESC \).
// No key sends any of these.
struct ReplyMatch {
    std::size_t length = 0;  // bytes of the complete reply; 0: no complete reply here
    bool partial = false;    // no reply yet, but more bytes may still make one
    bool last = false;       // the device attributes, which a terminal sends after the others
};
ReplyMatch matchReply(std::string_view bytes);

// True when standard input and output are the same terminal and it is in key-at-a-time mode
// (no echo, no line editing), so that replies come back at once and are not shown.
bool canAskTerminal();

// Writes `query`, which should end with a device attributes request (CSI c), and collects the
// complete replies until the device attributes reply has come or `timeoutMs` have passed since
// the query was written. Every other byte read meanwhile (keys typed before or during the
// replies) goes back to the keyboard in order, ahead of anything typed later. When the device
// attributes reply did not come in time, replies that come later are dropped by the keyboard,
// up to and including that one, instead of being taken as keys.
std::vector<std::string> askTerminal(std::string_view query, int timeoutMs);

}  // namespace console
