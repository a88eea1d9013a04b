// The library is entered once per run and keeps its state in globals, so tests of mode entry,
// settings and failures run their body in a fresh copy of the test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

// In the child, failed expectations go to stderr, where the parent shows them.
class FailureToStderr : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.failed()) {
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                         result.line_number(), result.summary());
        }
    }
};

// Runs the body in a new process started from main (the test is run again up to this call); it
// passes when no expectation inside fails and what the child writes to stderr matches the
// regular expression.
inline void expectInFreshProcess(const std::function<void()>& body, const char* stderrPattern) {
    EXPECT_EXIT(
        {
            testing::UnitTest::GetInstance()->listeners().Append(new FailureToStderr);
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), stderrPattern);
}
