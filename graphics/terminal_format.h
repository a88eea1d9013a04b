// How the terminal back end draws: the protocol and the colours, chosen for the terminal at hand
// or forced with SURFACES_TERMINAL.
#pragma once

#include <string>

enum class TerminalProtocol { symbols, sixel, kitty, iterm };
// console: the Linux console, which has 16 foreground colours (the bright ones through bold) and
// 8 background colours, and of the block symbols only those of a PC font.
enum class TerminalColors { console, colors16, colors240, direct };

struct TerminalFormat {
    TerminalProtocol protocol;
    TerminalColors colors;  // of the symbols; the image protocols choose their own
};

// The setting's name and the protocols it accepts, by the names given here.
constexpr const char* kTerminalSetting = "SURFACES_TERMINAL";
const char* protocolName(TerminalProtocol protocol);

// Chooses from an environment (a null-terminated NAME=VALUE array, as `environ`): the protocol
// that SURFACES_TERMINAL names (sixel, kitty, iterm, symbols); else symbols inside tmux, which
// swallows images; else what the terminal database knows of TERM and its neighbours, preferring
// kitty, then iTerm2, then sixel, then symbols in as many colours as the terminal has. An
// unknown setting gives a note and the automatic choice.
TerminalFormat chooseTerminalFormat(char** environment, std::string& note);
