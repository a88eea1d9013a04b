// Choosing the terminal's drawing protocol and colours from the setting, the terminal's answers
// and chafa's terminal database.
#include "terminal/terminal_format.h"

#include <chafa.h>

#include <cstring>

#include "terminal/terminal_answers.h"
#include "text/quote.h"

namespace {
// The result points into the environment entry itself, so it is valid only as long as that entry.
// A variable set to nothing gives "", while null means it is absent.
const char* findVariable(char** environment, const char* name) {
    const size_t length = std::strlen(name);
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        // The '=' right after the name keeps TERM from matching an entry such as
        // TERMINFO=/usr/share. That character is read only once the whole name has matched, so the
        // index stays inside the entry.
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
            return *entry + length + 1;
        }
    }
    return nullptr;
}

// Matches "linux" itself and variants such as "linux-16color", but no other name that merely
// begins with those letters.
bool isLinuxConsole(char** environment) {
    const char* term = findVariable(environment, "TERM");
    return term != nullptr &&
           (std::strcmp(term, "linux") == 0 || std::strncmp(term, "linux-", 6) == 0);
}

// The setting is compared with the names of these entries, so a protocol left out here could not
// be forced.
constexpr TerminalProtocol kProtocols[] = {TerminalProtocol::symbols, TerminalProtocol::sixel,
                                           TerminalProtocol::kitty, TerminalProtocol::iterm};
}  // namespace

const char* protocolName(TerminalProtocol protocol) {
    switch (protocol) {
        case TerminalProtocol::sixel:
            return "sixel";
        case TerminalProtocol::kitty:
            return "kitty";
        case TerminalProtocol::iterm:
            return "iterm";
        case TerminalProtocol::symbols:
            break;
    }
    return "symbols";
}

// TMUX or STY set to nothing counts as unset. TERM is compared by prefix, so "screen-256color" is
// enough even when neither variable is there.
bool insideMultiplexer(char** environment) {
    const char* tmux = findVariable(environment, "TMUX");
    const char* screen = findVariable(environment, "STY");
    const char* term = findVariable(environment, "TERM");
    return (tmux != nullptr && tmux[0] != '\0') || (screen != nullptr && screen[0] != '\0') ||
           (term != nullptr &&
            (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0));
}

bool worthAsking(char** environment) {
    return !insideMultiplexer(environment) && !isLinuxConsole(environment);
}

TerminalFormat chooseTerminalFormat(char** environment, const TerminalAnswers* answers,
                                    std::string& note) {
    // This reference is released by hand, so every return below needs its own unref.
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    TerminalFormat format{TerminalProtocol::symbols, SymbolColors::colors16};
    // The console test comes first and so overrides the database; after it the richest colours
    // win, and 16 remain when neither sequence is known.
    if (isLinuxConsole(environment)) {
        format.colors = SymbolColors::console;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
        format.colors = SymbolColors::direct;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
        format.colors = SymbolColors::colors240;
    }

    const char* setting = findVariable(environment, kTerminalSetting);
    if (setting != nullptr && setting[0] != '\0') {
        for (TerminalProtocol protocol : kProtocols) {
            // The match is exact, so "Sixel" falls through to the note. A match returns before the
            // multiplexer and the answers are looked at, so it holds even inside tmux.
            if (std::strcmp(setting, protocolName(protocol)) == 0) {
                format.protocol = protocol;
                chafa_term_info_unref(info);
                return format;
            }
        }
        note = std::string(kTerminalSetting) + "=" + shellQuote(setting) +
               ": unknown protocol (expected sixel, kitty, iterm or symbols); choosing "
               "automatically";
    }

    const bool iterm = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE);
    if (insideMultiplexer(environment)) {
        // Symbols, as the images would not reach the terminal.
    } else if (answers != nullptr && answers->answered) {
        // Once the device attributes came back, the database's word on kitty and sixel is ignored:
        // a terminal that confirms neither, and is not known as iTerm2, keeps symbols.
        if (answers->kitty) {
            format.protocol = TerminalProtocol::kitty;
        } else if (iterm) {
            format.protocol = TerminalProtocol::iterm;
        } else if (answers->sixel) {
            format.protocol = TerminalProtocol::sixel;
        }
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
        // Also reached when replies came without device attributes, so a lone kitty OK does not
        // count here.
        format.protocol = TerminalProtocol::kitty;
    } else if (iterm) {
        format.protocol = TerminalProtocol::iterm;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
        format.protocol = TerminalProtocol::sixel;
    }
    chafa_term_info_unref(info);
    return format;
}
