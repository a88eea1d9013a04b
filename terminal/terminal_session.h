// The terminal on standard output as the displays find it: whether it shows colours, what it
// answers when asked, the drawing format chosen from that, its size, and writing to it.
#pragma once

#include <string>

#include "terminal/terminal_format.h"
#include "terminal/terminal_picture.h"

// What the terminal's answers add to its size: cells of this size when the kernel does not know
// them, and the largest image it shows (0: no limit known).
struct CellSize {
    int width;
    int height;
    int imageWidth = 0;
    int imageHeight = 0;
};

struct TerminalSession {
    TerminalFormat format{TerminalProtocol::symbols, SymbolColors::colors16};
    CellSize cell{0, 0};
    std::string note;  // a line for the user about SURFACES_TERMINAL, or ""
};

// Standard output is a terminal that shows colours (or SURFACES_TERMINAL forces a protocol); the
// terminal is asked what it shows where that is worth it, and the format is chosen. False with
// the reason when the terminal cannot show pictures.
bool startTerminalSession(TerminalSession& session, std::string& reason);

// The terminal's size now; cells of `cell` pixels when it does not give its size in pixels.
TerminalSize currentTerminalSize(const CellSize& cell);

// Writes all the bytes, through interrupted calls and short writes. A descriptor left
// non-blocking by another program is waited on; one that stays blocked or fails is given up,
// as the terminal is then not being read.
void writeToTerminal(int fd, const std::string& bytes);
