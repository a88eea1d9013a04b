// shellQuote: the quoted forms, one line without control characters, and bash reading each back
// to the original bytes.
#include "text/quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {
struct Case {
    std::string text;
    std::string quoted;
};

const Case kCases[] = {
    {"a", "a"},
    {"out.png", "out.png"},
    {"--x=-2,2,0.05", "--x=-2,2,0.05"},
    {"", "''"},
    {"two words", "'two words'"},
    {"it's", "'it'\\''s'"},
    {"a\nb", "'a'$'\\n''b'"},
    {"\x1b]0;pwned\a", "''$'\\033'']0;pwned'$'\\a'''"},
    {"tab\there", "'tab'$'\\t''here'"},
    {"\x7f", "''$'\\177'''"},
    {"caf\xc3\xa9", "caf\xc3\xa9"},  // printable UTF-8 stays as it is
    {"\xc2\x9b"
     "31m",
     "''$'\\302'''$'\\233''31m'"},  // a C1 control (CSI) is escaped byte by byte
    {"bad\xff", "'bad'$'\\377'''"},
    {"$HOME", "'$HOME'"},
    // Invisible and direction-changing characters are escaped as the controls are: a right-to-
    // left override would reverse the rest of the line, a zero width space hides in a name.
    {"a\u202Eb", "'a'$'\\342'''$'\\200'''$'\\256''b'"},
    {"x\u200By", "'x'$'\\342'''$'\\200'''$'\\213''y'"},
    {"\u2066r\u2069", "''$'\\342'''$'\\201'''$'\\246''r'$'\\342'''$'\\201'''$'\\251'''"},
    {"1\u00A05", "'1'$'\\302'''$'\\240''5'"},  // a no-break space reads as a space
    {"\uFEFFbom", "''$'\\357'''$'\\273'''$'\\277''bom'"},
    {"line\u2028break", "'line'$'\\342'''$'\\200'''$'\\250''break'"},
    {"\u2010\u00E9\u4E2D", "\u2010\u00E9\u4E2D"},  // visible characters stay as they are
};

TEST(ShellQuote, WritesTheShellEscapeForms) {
    for (const Case& c : kCases) EXPECT_EQ(shellQuote(c.text), c.quoted) << c.quoted;
}

TEST(ShellQuote, StaysOneLineWithoutControls) {
    for (const Case& c : kCases) {
        for (const char ch : shellQuote(c.text)) {
            const auto byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << c.quoted;
        }
    }
}

TEST(QuoteExcerpt, CutsLongTextAtAWholeCharacter) {
    EXPECT_EQ(quoteExcerpt("short"), "short");
    EXPECT_EQ(quoteExcerpt(std::string(kExcerptBytes, 'x')), std::string(kExcerptBytes, 'x'));
    const std::string formula(130 * 1024, 'x');
    EXPECT_EQ(quoteExcerpt(formula), std::string(kExcerptBytes, 'x') + "\u2026");
    // Two-byte characters: the cut never splits one.
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "\u00E9";
    EXPECT_EQ(quoteExcerpt(accents, 7), "\u00E9\u00E9\u00E9\u2026");
    EXPECT_EQ(quoteExcerpt("a b c d e", 3), "'a b'\u2026");
}

// The quoted text, given to bash as a word, must print the original bytes again.
TEST(ShellQuote, BashReadsItBack) {
    ScratchFolder folder;
    for (const Case& c : kCases) {
        const std::string script = folder.file("echo.sh");
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "printf %%s %s\n", shellQuote(c.text).c_str());
        std::fclose(f);
        const std::string command = "bash " + script;
        std::FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string back;
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) back.append(buffer, n);
        EXPECT_EQ(pclose(p), 0);
        EXPECT_EQ(back, c.text) << c.quoted;
    }
}
}  // namespace
