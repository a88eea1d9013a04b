// The web build's expression reader against muparser, the reader of the native build: the same
// value to the bit for every formula at every point, and the same refusal for every bad one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "surface/formula.h"
#include "web/expression.h"

namespace {
// Comparing bytes tells -0.0 from 0.0, which == would call equal. Two NaNs count as the same
// whatever their bits, since == would never match them.
bool sameBits(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

TEST(WebExpression, GivesMuparsersValueAtEveryPoint) {
    // The formulas cover operators, precedence, functions, constants, number spellings and
    // assignment. Some are picked to separate two readings: 2 ^ 3 ^ 2 is 512 grouped from the
    // right but 64 from the left, and -x ^ 2 depends on whether the sign or the power binds first.
    const char* formulas[] = {
        "x + y",
        "x - y * 2",
        "x ^ 2 + y ^ 3",
        "-x ^ 2",
        "-x * y",
        "2 ^ 3 ^ 2",
        "x ^ y ^ 0.5",
        "x / y / 3",
        "x - y - 1",
        "2 ^ -x",
        "x ^ 4 - x ^ 3",
        "x ^ 0.5",
        "x^-2",
        "+x - -y",
        "pi * e",
        "_pi + _e",
        "2e1 * x",
        ".5 * x + 1.e1",
        "1.5E-3 * y",
        "x > y ? x : y",
        "x < 0 || y < 0",
        "x && y",
        "x == y",
        "x != y",
        "x <= y",
        "x >= 1 ? 2 : y < 0 ? 3 : 4",
        "sqrt(x) + abs(y)",
        "exp(x) + ln(y) + log(x)",
        "log10(x) + log2(y)",
        "sin(x) * cos(y) + tan(x)",
        "asin(x) + acos(y) + atan(x)",
        "sinh(x) + cosh(y) + tanh(x)",
        "asinh(x) + acosh(y) + atanh(x)",
        "sign(x) + rint(y)",
        "floor(x) + ceil(y)",
        "hypot(x, y)",
        "fmod(x, y)",
        "pow(x, y)",
        "atan2(y, x)",
        "min(x, y) + max(x, y, 10)",
        "sum(x, y, -0)",
        "avg(x, y, 1)",
        "sum(-x)",
        "min(x)",
        "sincos(x, y)",
        "normal(x)",
        "mandelbrot(x, y)",
        "x = x + 1",
        "y = x * 2",
        "(x = 3) + x",
        "x * (y + (1 - x))",
        "x*2*3",
        "2*3*x",
        "3*x + 1",
        "x*x*x - x^3",
        "1 + 2 * x - y / 4 ^ 2",
        "-(x + y)",
        "-sin(x)",
        "x ^ 2 ^ -1",
        "-2 ^ 2 + x",
        "x<y && y<1 || x>2",
        "10 - x - y - 1",
        "x/y*3",
        "rint(x * 2.5)",
        "sign(x - y)",
        // The native reader's simplifications, which round differently from the written order.
        "x + 0.1 + 0.2",
        "x * 0.1 * 0.3",
        "x*2 + x*3",
        "(x*2 + 1) / 3",
        "x - x",
        "2*(3*x + 1)",
        "(1 + 1) * x",
        "x + (1 + 2)",
        "x^(1 + 1 + 1)",
        "x^3.0",
        "(x + 1)^3",
        "x + x",
        "0.1 - y + 0.2",
    };
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> wide(-4.0, 4.0);
    // Chosen by hand for edge cases: a negative zero, equal x and y for the comparisons, halves
    // for rint, and negative numbers, for which sqrt and ln give no real value. Random points
    // alone would hardly ever hit these.
    std::vector<std::pair<double, double>> points = {
        {0.0, 0.0}, {-0.0, 0.0}, {1.0, 1.0}, {2.5, -2.5}, {0.5, 1.5}, {-1.0, 2.0}, {3.0, 2.0}};
    for (int i = 0; i < 300; ++i) points.emplace_back(wide(random), wide(random));
    for (const char* text : formulas) {
        SCOPED_TRACE(text);
        FormulaError theirs, ours;
        const auto reference = FormulaSurface::compile(text, theirs);
        ASSERT_TRUE(reference) << theirs.reason;
        Expression expression;
        ASSERT_TRUE(parseExpression(text, expression, ours))
            << ours.reason << " at " << ours.position;
        int differences = 0;
        for (const auto& [x, y] : points) {
            double z = 0.0;
            // The native surface evaluates rows, so each point is passed as a row of one x.
            reference->evaluateRow(&x, 1, y, &z);
            const double mine = evaluateExpression(expression, x, y);
            // The count goes up only when the bits differ, and just the first three differences
            // are reported, so a formula wrong at all 307 points does not flood the log.
            if (!sameBits(mine, z) && differences++ < 3) {
                ADD_FAILURE() << "at " << x << ", " << y << ": " << mine << " instead of " << z;
            }
        }
    }
}

TEST(WebExpression, RefusesWhereMuparserRefusesWithTheSameMessage) {
    // The table does not say which formulas are bad: muparser's answer decides, and the web reader
    // has to match it.
    const char* formulas[] = {
        "sin(x",      "x+*y",         "z * x",
        "x * foo(y)", "x y",          "",
        "   ",        "x, y",         "x + ",
        "(x))",       "hypot(x)",     "\"text\"",
        "x 2",        "2x",           "()",
        "x)",         "sin(x)cos(y)", "sin(x, y)",
        "atan2(x)",   "min()",        "x ? y",
        "x : y",      "(,x)",         "pi = 3",
        "x $ y",      "sin x",        "sin",
        "x +",        "(x",           "((x)",
        "x ? y : ",   "1 = x",        "x = ",
        "sin(x,)",    "x ^^ 2",       "x ** 2",
        "x ! y",      "x & y",        "x | y",
        "x == ",      "3 (x)",        "x (y)",
        "pi x",       "x pi",         "sin()",
        "e e",        "x\ty",         "x\x01",
        "a + x",      "x = y = ",     "1 ? 2 : 3 : 4",
        "-",          "x - - ",       "fmod(x, y, 1)",
    };
    for (const char* text : formulas) {
        // The quotes make the empty and the blank formula visible in a failure message.
        SCOPED_TRACE(std::string("'") + text + "'");
        FormulaError theirs, ours;
        // compile returns null for a refused formula and fills in the error.
        const bool theyRead = FormulaSurface::compile(text, theirs) != nullptr;
        Expression expression;
        const bool weRead = parseExpression(text, expression, ours);
        ASSERT_EQ(weRead, theyRead) << "muparser: " << theirs.reason << " at " << theirs.position
                                    << "; ours: " << ours.reason << " at " << ours.position;
        // When both readers accept a formula there is no refusal to compare.
        if (theyRead) continue;
        EXPECT_EQ(ours.reason, theirs.reason);
        EXPECT_EQ(ours.position, theirs.position) << theirs.reason;
    }
}

TEST(WebExpression, ReadsLongFormulasAndNamesAsMuparserDoes) {
    std::string sum = "x";
    while (sum.size() < 19997) sum += "+x";
    // The sum grows by two from one character and stops at exactly 19997; four more make 20001, so
    // the pair lies on either side of 20000.
    const std::string tooLong = sum + "+x+x";
    const std::string longName(5000, 'q');
    // The 999 brackets stay just under the 1001 that the next test expects to be refused.
    for (const std::string& text :
         {sum, tooLong, longName, std::string(999, '(') + "x" + std::string(999, ')')}) {
        FormulaError theirs, ours;
        const bool theyRead = FormulaSurface::compile(text, theirs) != nullptr;
        Expression expression;
        EXPECT_EQ(parseExpression(text, expression, ours), theyRead)
            << text.size() << " characters";
        // Reason and position are compared for accepted formulas too, so both readers must leave
        // their errors alike after a success.
        EXPECT_EQ(ours.reason, theirs.reason);
        EXPECT_EQ(ours.position, theirs.position);
    }
}

// Where the web page's reader differs on purpose: it refuses formulas nested deeper than a
// browser's call stack holds, which muparser, reading without recursion, takes.
TEST(WebExpression, RefusesNestingDeeperThanABrowsersStackHolds) {
    const std::string deep = std::string(1001, '(') + "x" + std::string(1001, ')');
    std::string powers = "x";
    // Powers group from the right, so each ^x nests inside the one before it, although no bracket
    // is written.
    for (int i = 0; i < 1001; ++i) powers += "^x";
    std::string alternating = "x";
    // Builds x+y+x+y and so on, so neighbouring terms are never alike and cannot simply be merged
    // into one. It counts as too deep without a single bracket.
    for (int i = 0; i < 1001; ++i) alternating += i % 2 ? "+x" : "+y";
    for (const std::string& text : {deep, powers, alternating}) {
        FormulaError theirs, ours;
        EXPECT_TRUE(FormulaSurface::compile(text, theirs)) << theirs.reason;
        Expression expression;
        EXPECT_FALSE(parseExpression(text, expression, ours));
        // muparser accepts these formulas and so offers no message to compare; only the telling
        // words of the reader's own are checked.
        EXPECT_NE(ours.reason.find("nested too deeply"), std::string::npos) << ours.reason;
    }
}
