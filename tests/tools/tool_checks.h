// Checks shared by the render tool's tests: the one-line refusal, and the line log's numbers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"

inline size_t lineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Exit status 2 and exactly one line on standard error, which names `mention` and holds no
// control character that could drive a terminal.
inline void expectOneErrorLine(const ToolRun& run, const std::string& mention) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("surfaces-render: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(mention), std::string::npos) << run.err;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.back(), '\n');
    for (size_t i = 0; i + 1 < run.err.size(); ++i) {
        const auto c = static_cast<unsigned char>(run.err[i]);
        EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "control byte " << int(c) << " in " << run.err;
    }
}

// The line log's segments: colour x1 y1 x2 y2 a line.
inline std::vector<std::array<int, 5>> parseLog(const std::string& log) {
    std::vector<std::array<int, 5>> segments;
    std::istringstream in(log);
    std::array<int, 5> s{};
    while (in >> s[0] >> s[1] >> s[2] >> s[3] >> s[4]) segments.push_back(s);
    return segments;
}
