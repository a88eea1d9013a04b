// What a terminal says of itself when asked: whether it shows sixels or kitty images, and the
// size of its character cells in pixels.
#pragma once

#include <string>
#include <vector>

// The questions, in the order a terminal answers them: kitty's graphics query (a one-pixel image
// that is only checked, never shown), the cell size (CSI 16 t), the text area's size (CSI 14 t),
// the largest sixel image it takes (CSI ? 2 ; 1 ; 0 S, the form xterm answers; it shows
// nothing of a larger image), and last
// the primary device attributes (CSI c), which every terminal answers, so that its reply ends
// the wait.
extern const char kTerminalQuestions[];
// How long the replies may take in all, from the moment the questions are written.
constexpr int kTerminalAnswerMs = 100;

struct TerminalAnswers {
    bool answered = false;  // the device attributes came back: the other answers are complete
    bool sixel = false;     // the device attributes list 4, sixel graphics
    bool kitty = false;     // the graphics query was answered OK
    int cellWidth = 0;      // pixels of one cell (CSI 6 ; height ; width t), 0 when not told
    int cellHeight = 0;
    int areaWidth = 0;  // pixels of the text area (CSI 4 ; height ; width t), 0 when not told
    int areaHeight = 0;
    int sixelWidth =
        0;  // the largest sixel image (CSI ? 2 ; 0 ; width ; height S), 0: no limit told
    int sixelHeight = 0;
};

// Reads the replies that console::askTerminal collected.
TerminalAnswers readTerminalAnswers(const std::vector<std::string>& replies);
