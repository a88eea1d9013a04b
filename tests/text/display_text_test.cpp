// Outside text for pictures: valid UTF-8 kept, everything else shown, nothing interpreted.
#include "text/display_text.h"

#include <gtest/gtest.h>

TEST(DisplayText, KeepsValidTextAndShowsTheRest) {
    // Malformed input gives one U+FFFD for each byte, so the surrogate's three bytes give three,
    // but U+FFFF is well formed and gives one. The length in the last row keeps the text from
    // ending at its NUL.
    const struct {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"z = sin(x)", U"z = sin(x)"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x98\x80", U"\u00e9t\u00e9 \u2192 \U0001F600"},
        {"a\tb\nc\x7f", U"a\u2409b\u240ac\u2421"},
        {"<b>&amp;</b>", U"<b>&amp;</b>"},
        {"\xff", U"\ufffd"},
        {"\xc0\xaf", U"\ufffd\ufffd"},                      // overlong
        {"\xed\xa0\x80", U"\ufffd\ufffd\ufffd"},            // a surrogate
        {"\xf4\x90\x80\x80", U"\ufffd\ufffd\ufffd\ufffd"},  // beyond U+10FFFF
        {"ab\xe2\x86", U"ab\ufffd\ufffd"},                  // cut short
        {"\xef\xbf\xbf", U"\ufffd"},                        // U+FFFF
        {std::string("a\0b", 3), U"a\u2400b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayCodePoints(c.in), c.out) << c.in;
    }
}

TEST(DisplayText, EncodesBackToTheSameBytes) {
    // One, two, three and four byte characters, but no control: a tab would come back as the bytes
    // of U+2409.
    const std::string text = "\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x98\x80 x";
    EXPECT_EQ(encodeUtf8(displayCodePoints(text)), text);
}
