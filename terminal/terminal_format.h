// How the terminal back end draws: the protocol and the colours, chosen for the terminal at hand
// or forced with SURFACES_TERMINAL.
#pragma once

#include <string>

#include "encoders/symbol_image.h"

enum class TerminalProtocol { symbols, sixel, kitty, iterm };

struct TerminalFormat {
    TerminalProtocol protocol;
    SymbolColors colors;  // of the symbols; the image protocols choose their own
};

// The setting's name and the protocols it accepts, by the names given here.
constexpr const char* kTerminalSetting = "SURFACES_TERMINAL";
const char* protocolName(TerminalProtocol protocol);

// Inside tmux or screen (TMUX or STY set, or TERM naming one of them), which swallow images and
// answer queries for themselves rather than for the terminal they run in.
bool insideMultiplexer(char** environment);

// Whether the terminal is worth asking what it can show: not inside tmux or screen, and not the
// Linux console (TERM=linux), which shows no images and prints the questions it does not know.
bool worthAsking(char** environment);

// Chooses from an environment (a null-terminated NAME=VALUE array, as `environ`) and, when the
// terminal was asked, its answers (null when it was not). The protocol is the one SURFACES_TERMINAL
// names (sixel, kitty, iterm, symbols); else symbols inside tmux or screen; else, when the
// terminal answered, kitty if it accepts kitty images, iTerm2 if the terminal database knows it
// as iTerm2 (which is told only by its environment), sixel if its device attributes list sixels,
// and symbols otherwise; when it did not answer, what the terminal database knows of TERM and
// its neighbours, preferring kitty, then iTerm2, then sixel, then symbols. The colours of the
// symbols come from the database: as many as the terminal has, and the Linux console's own. An
// unknown setting gives a note and the automatic choice.
struct TerminalAnswers;
TerminalFormat chooseTerminalFormat(char** environment, const TerminalAnswers* answers,
                                    std::string& note);
