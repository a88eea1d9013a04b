// Reading the terminal's replies: device attributes, size reports and kitty's graphics answer.
#include "terminal/terminal_answers.h"

#include <cstdlib>

const char kTerminalQuestions[] =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[14t"
    "\x1b[?2;1;0S"
    "\x1b[c";

namespace {
// The numbers of a "1;22;333" list, each at most 65535.
std::vector<int> numbers(const std::string& text) {
    std::vector<int> values;
    long value = 0;
    for (const char c : text) {
        if (c == ';') {
            values.push_back(static_cast<int>(value));
            value = 0;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > 65535) value = 65535;
        }
    }
    values.push_back(static_cast<int>(value));
    return values;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}
}  // namespace

TerminalAnswers readTerminalAnswers(const std::vector<std::string>& replies) {
    TerminalAnswers answers;
    for (const std::string& reply : replies) {
        if (startsWith(reply, "\x1b[?") && reply.back() == 'c') {
            answers.answered = true;
            // The first number is the terminal's class; the features follow it.
            const std::vector<int> attributes = numbers(reply.substr(3, reply.size() - 4));
            for (size_t i = 1; i < attributes.size(); ++i) {
                if (attributes[i] == 4) answers.sixel = true;
            }
        } else if (startsWith(reply, "\x1b[?") && reply.back() == 'S') {
            // Item 2 (sixel geometry), status 0 (done), then width and height.
            const std::vector<int> report = numbers(reply.substr(3, reply.size() - 4));
            if (report.size() == 4 && report[0] == 2 && report[1] == 0 && report[2] > 0 &&
                report[3] > 0) {
                answers.sixelWidth = report[2];
                answers.sixelHeight = report[3];
            }
        } else if (startsWith(reply, "\x1b[") && reply.back() == 't') {
            const std::vector<int> report = numbers(reply.substr(2, reply.size() - 3));
            if (report.size() != 3) continue;
            if (report[0] == 6) {
                answers.cellHeight = report[1];
                answers.cellWidth = report[2];
            } else if (report[0] == 4) {
                answers.areaHeight = report[1];
                answers.areaWidth = report[2];
            }
        } else if (startsWith(reply, "\x1b_G")) {
            // "ESC _ G i=31;OK ESC \": the image id of the query, then OK or an error.
            const size_t data = reply.find(';');
            answers.kitty = data != std::string::npos && reply.find("i=31") < data &&
                            reply.compare(data, 4, ";OK\x1b") == 0;
        }
    }
    return answers;
}
