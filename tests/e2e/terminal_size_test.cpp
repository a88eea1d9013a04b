// The program at terminals of any size, in every picture protocol: nothing in proportion to an
// absurd size is made, and each run ends with status 0 and the terminal as it was, promptly.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "pty_program.h"
#include "run_support.h"
#include "tests/support/child_exit.h"
#include "tests/support/monotonic_ms.h"

namespace {

using e2e::PtyProgram;

TEST(TerminalSize, EverySizeAndProtocolEndsCleanly) {
    const struct {
        int columns, rows, pixelWidth, pixelHeight;
    } sizes[] = {
        {0, 0, 0, 0},
        {1, 1, 0, 0},
        {1000, 1000, 10000, 20000},
        {65535, 65535, 65535, 65535},
    };
    for (const auto& size : sizes) {
        for (const char* protocol : {"", "symbols", "sixel", "kitty", "iterm"}) {
            const std::string name = std::to_string(size.columns) + "x" +
                                     std::to_string(size.rows) + " " +
                                     (protocol[0] != '\0' ? protocol : "automatic");
            SCOPED_TRACE(name);
            e2e::Environment env{{"SURFACES_DISPLAY", "terminal"}};
            if (protocol[0] != '\0') env.emplace_back("SURFACES_TERMINAL", protocol);
            const long long start = nowMs();
            PtyProgram program(env);
            ASSERT_TRUE(program.waitForOutput(e2e::kMenuOnTerminal)) << program.output();
            program.resize(size.columns, size.rows, size.pixelWidth, size.pixelHeight);
            program.type("a");
            // Read as it comes, looking only at what is new: the picture may be many megabytes.
            std::string seen;
            size_t searched = 0;
            bool closed = false;
            while (!closed && nowMs() - start < e2e::kTimeoutMs) {
                seen = program.output(100);
                const size_t from = searched > 64 ? searched - 64 : 0;
                closed = seen.find(e2e::kClosingOnTerminal, from) != std::string::npos;
                searched = seen.size();
            }
            ASSERT_TRUE(closed) << "no closing line";
            program.type("q");
            int status = 0;
            ASSERT_TRUE(program.exited(status)) << "still running";
            const long long took = nowMs() - start;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
            EXPECT_TRUE(e2e::sameSettings(program.settings(), program.settingsBefore()))
                << "after:  " << e2e::describeSettings(program.settings())
                << "\nbefore: " << e2e::describeSettings(program.settingsBefore());
            // Four times the screen as kitty's base64 RGB is the most any picture takes.
            EXPECT_LT(seen.size(), 25u * 1000 * 1000);
            std::cout << "[ size     ] " << name << ": " << took << " ms, " << seen.size()
                      << " bytes\n";
        }
    }
}

}  // namespace
