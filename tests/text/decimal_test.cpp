// Decimal numbers: the nearest double, zero for what is too small, refusal of what is too large.
#include "text/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Each row goes through the same two checks: the result must be ok, and the double must match
// exactly, with no tolerance.
TEST(Decimal, ReadsTheNearestDouble) {
    struct Case {
        const char* text;
        double value;
    };
    // The tiny rows are judged by their whole value: "3e-324" lies above half of 4.9e-324 and
    // "2e-324" below it, while "123456789e-340" is about 1.2e-332 and so becomes zero.
    const Case cases[] = {
        {"0.05", 0.05},
        {"+2", 2.0},
        {"-2.0", -2.0},
        {"5e-2", 0.05},
        {".5", 0.5},
        {"1E3", 1000.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"4.9e-324", 4.9e-324},
        {"3e-324", 4.9e-324},  // rounds up to the smallest subnormal
        {"1e-400", 0.0},
        {"2e-324", 0.0},
        {"0.000001e-320", 0.0},
        {"123456789e-340", 0.0},
        {"1e-99999999999999999999", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // -1.0 is none of the expected values, so a call that returns ok without storing a number
        // fails the comparison.
        double v = -1.0;
        ASSERT_EQ(readDecimal(c.text, v), DecimalResult::ok);
        EXPECT_EQ(v, c.value);
    }
    // -0.0 equals 0.0, so only signbit shows that the minus sign survived.
    double negative = 1.0;
    ASSERT_EQ(readDecimal("-1e-400", negative), DecimalResult::ok);
    EXPECT_TRUE(negative == 0.0 && std::signbit(negative));
}

TEST(Decimal, RefusesWhatIsNoNumberOrTooLarge) {
    const char* malformed[] = {"",   "+",    "-",  "++1", "+-1", "-+1", "1x",  " 1",
                               "1 ", "0x10", "1e", "1,5", "e5",  "--1", "1..2"};
    for (const char* text : malformed) {
        double v = 0.0;
        EXPECT_EQ(readDecimal(text, v), DecimalResult::notANumber) << text;
    }
    // "123456789e301" is about 1.2e309, past the largest double although its written exponent is
    // below 308.
    const char* huge[] = {"1e309", "-1e400", "1e99999999999999999999", "123456789e301",
                          "0.0000001e316"};
    for (const char* text : huge) {
        double v = 0.0;
        EXPECT_EQ(readDecimal(text, v), DecimalResult::outOfRange) << text;
    }
}

TEST(Decimal, ReadsNotANumberAndInfinitiesForTheCallerToJudge) {
    double v = 0.0;
    EXPECT_EQ(readDecimal("nan", v), DecimalResult::ok);
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(readDecimal("-inf", v), DecimalResult::ok);
    EXPECT_TRUE(std::isinf(v) && v < 0);
    EXPECT_EQ(readDecimal("+Infinity", v), DecimalResult::ok);
    EXPECT_TRUE(std::isinf(v) && v > 0);
}
