// The printf and strtod forms of the shortest decimals against std::to_chars and from_chars, as
// the web build's library has only the former.
#include "text/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

// The comparison is of whole strings, so the choice between fixed and scientific form, the padding
// of the exponent and the sign of a zero must all match, not just the number.
TEST(FloatText, ShortestDecimalsAreToCharsOwn) {
    // Many of these sit where the layout changes: 0.001 is as long as 1e-03 and stays fixed, while
    // 1e-4 and 1e5 are shorter in scientific form. ldexp(1.0, 60) is a whole number whose shortest
    // digits are fewer than its full ones, and 9007199254740993.0 lies between two doubles, so the
    // literal itself is rounded to ...992.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  5.0,
                                  355.0,
                                  1e5,
                                  1e15,
                                  1e16,
                                  1e21,
                                  1e22,
                                  123456.0,
                                  1234567.0,
                                  0.1,
                                  0.001,
                                  1e-4,
                                  1e-5,
                                  1e-7,
                                  110.00000000000001,
                                  1.1,
                                  2.0 / 3.0,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  std::numeric_limits<double>::max(),
                                  9007199254740993.0,
                                  std::ldexp(1.0, 60),
                                  std::ldexp(1.0, -60),
                                  1.5e300,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    double d = 1.0;
    // The powers climb to roughly 3.6e16, so they cross from short fixed numbers with a point to
    // whole numbers of 17 digits.
    for (int i = 0; i < 400; ++i) values.push_back(d *= 1.1);
    std::mt19937_64 random(3);
    // Random bit patterns spread over the whole exponent range, so nearly all of these come out in
    // scientific form; the fixed seed repeats them on each run.
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // A pattern whose exponent bits are all set is an infinity or a NaN. The infinities are
        // already in the list above.
        if (std::isfinite(v)) values.push_back(v);
    }
    // Ordinary magnitudes of both signs, which the random bits rarely give, exercise the fixed
    // form with a point.
    std::uniform_real_distribution<double> plain(-1000.0, 1000.0);
    for (int i = 0; i < 20000; ++i) values.push_back(plain(random));
    for (double v : values) {
        // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308.
        // to_chars writes no terminator, hence the string built from the two pointers below.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        ASSERT_EQ(shortestDecimalPortable(v), std::string(buffer, end)) << v;
    }
}

TEST(FloatText, RoundsToDigitsAsToCharsWithAPrecision) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> exponent(-30.0, 30.0);
    for (int i = 0; i < 20000; ++i) {
        // Drawing the exponent rather than the value gives each power of ten from -30 to 30 an
        // equal share.
        const double v = std::pow(10.0, exponent(random));
        // One digit rounds hardest, and 17 are enough to give back any double unchanged.
        for (int digits : {1, 6, 17}) {
            char buffer[400];
            const auto end =
                std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, digits)
                    .ptr;
            double theirs = 0.0;
            std::from_chars(buffer, end, theirs);
            // Values are compared after reading back, not texts, because the function under test
            // returns a double.
            ASSERT_EQ(roundedToDigitsPortable(v, digits), theirs) << v << " to " << digits;
        }
    }
}

TEST(FloatText, ReadsAsFromCharsReads) {
    // The last groups probe the limits: 2.4703282292062327e-324 is just under half the smallest
    // double and rounds to zero, the next text is just over it and rounds up. Likewise
    // 1.7976931348623159e308 lies past the point where rounding goes to infinity.
    const char* texts[] = {"0",
                           "-0",
                           "1.5",
                           "-2.25e3",
                           ".5",
                           "5.",
                           "1e",
                           "1e+",
                           "1e-5x",
                           "inf",
                           "-INF",
                           "Infinity",
                           "infinit",
                           "nan",
                           "NaN(123)",
                           "nan(",
                           "+1",
                           " 1",
                           "",
                           "-",
                           ".",
                           "e5",
                           "0x10",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "4.9e-324",
                           "2.4703282292062327e-324",
                           "2.4703282292062328e-324",
                           "123456789012345678901234567890",
                           "0.1000000000000000055511151231257827",
                           "1.7976931348623157e308",
                           "1.7976931348623159e308",
                           "00012.5e0001"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const char* last = text + std::strlen(text);
        double theirs = 42.0, ours = 42.0;
        const auto [rest, code] = std::from_chars(text, last, theirs, std::chars_format::general);
        const DoubleRead mine = readDoublePortable(text, last, ours);
        // The stopping place is compared for failures too: an invalid text leaves it at the start,
        // one out of range puts it after the number.
        EXPECT_EQ(mine.rest - text, rest - text);
        EXPECT_EQ(mine.code == std::errc(), code == std::errc());
        EXPECT_EQ(mine.code == std::errc::result_out_of_range,
                  code == std::errc::result_out_of_range);
        if (code == std::errc()) {
            // Comparing bytes tells -0 from 0, which == would not. A NaN is unequal to itself, so
            // there only its being a NaN is checked.
            EXPECT_TRUE(std::isnan(theirs) ? std::isnan(ours) : std::memcmp(&theirs, &ours, 8) == 0)
                << ours << " instead of " << theirs;
        }
    }
}
