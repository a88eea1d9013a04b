// Formulas: what they compute, how they are refused, and that many threads may share one.
#include "surface/formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "scene/surfaces.h"

namespace {
// Compiles short formulas into surfaces and checks the heights they give, the position and reason
// of each refusal, and evaluation from several threads at once. Formulas expected to compile
// mostly go through compiled(), which records a refusal as a test failure but still hands back the
// empty pointer. Single points are then read through at(), and sameBits() is used where rounding
// must agree exactly. The refusal tests call compile directly, because there the empty pointer and
// the filled FormulaError are the result wanted.
std::unique_ptr<FormulaSurface> compiled(const std::string& text) {
    FormulaError error;
    auto surface = FormulaSurface::compile(text, error);
    EXPECT_TRUE(surface) << text << ": " << error.reason << " at " << error.position;
    return surface;
}

// Passes the address of x as a row of length one, so single points take the same evaluateRow path
// as whole rows.
double at(const FormulaSurface& surface, double x, double y) {
    double z = 0.0;
    surface.evaluateRow(&x, 1, y, &z);
    return z;
}

// Stricter than ==: 0.0 and -0.0 differ here, while two NaNs with the same bits count as equal.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

TEST(Formula, ComputesOperatorsFunctionsAndConstants) {
    struct Case {
        const char* text;
        double x, y, expected;
    };
    // The expected values pin down precedence and truth values: -x ^ 2 at 3 is -9 because the
    // power binds before the minus, and a true comparison yields 1. The sum of exp and logarithms
    // is 1 + 1 + 2 + 3 = 7.
    const Case cases[] = {
        {"x + y", 1.5, 2.0, 3.5},
        {"x - y * 2", 1.0, 2.0, -3.0},
        {"x ^ 2 + y ^ 3", 3.0, 2.0, 17.0},
        {"-x ^ 2", 3.0, 0.0, -9.0},
        {"x / y", 1.0, 4.0, 0.25},
        {"pi", 0.0, 0.0, M_PI},
        {"e", 0.0, 0.0, M_E},
        {"2e1 * x", 0.5, 0.0, 10.0},
        {"x > y ? x : y", 1.0, 5.0, 5.0},
        {"x < 0 || y < 0", 1.0, -5.0, 1.0},
        {"sqrt(x) + abs(y)", 16.0, -3.0, 7.0},
        {"exp(0) + ln(e) + log10(100) + log2(8)", 0.0, 0.0, 7.0},
        {"floor(x) + ceil(y)", 1.5, 1.2, 3.0},
        {"hypot(x, y)", 3.0, 4.0, 5.0},
        {"fmod(x, y)", 7.0, 3.0, 1.0},
        {"pow(x, y)", 2.0, 10.0, 1024.0},
        {"min(x, y) + max(x, y, 10)", 1.0, 2.0, 11.0},
        {"atan2(y, x)", 1.0, 1.0, M_PI / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto surface = compiled(c.text);
        // Leaves the whole test on a refusal, since the next statement dereferences the pointer.
        ASSERT_TRUE(surface);
        // Allows a few units in the last place, as results such as M_PI / 4 come out of library
        // functions.
        EXPECT_DOUBLE_EQ(at(*surface, c.x, c.y), c.expected);
    }
}

TEST(Formula, BuiltInSurfacesGiveTheirExactValues) {
    const auto sincos = compiled("sincos(x, y)");
    const auto normal = compiled("normal(x)");
    const auto mandelbrot = compiled("mandelbrot(x, y)");
    // The product spelled out must round exactly like the built-in sincos, so both are held
    // against sinCos below.
    const auto written = compiled("sin(x) * cos(y)");
    for (double x : {-2.0, -0.3, 0.0, 0.05, 1.7}) {
        for (double y : {-6.0, -0.1, 0.0, 0.3, 2.0}) {
            EXPECT_TRUE(sameBits(at(*sincos, x, y), sinCos(x, y)));
            EXPECT_TRUE(sameBits(at(*written, x, y), sinCos(x, y)));
            EXPECT_TRUE(sameBits(at(*normal, x, y), normalCdf(x)));
            EXPECT_TRUE(sameBits(at(*mandelbrot, x, y), mandelbrotCount(x, y)));
        }
    }
}

TEST(Formula, GivesHolesWhereTheFunctionIsUndefined) {
    const auto surface = compiled("ln(x) + 1 / y");
    // The three points give ln(-1), a NaN, ln(0), minus infinity, and 1 / 0, infinity. Any of them
    // counts as a hole, so the check asks only for a value that is not finite.
    for (const auto& [x, y] : {std::pair{-1.0, 1.0}, {0.0, 1.0}, {1.0, 0.0}}) {
        EXPECT_FALSE(std::isfinite(at(*surface, x, y))) << x << ", " << y;
    }
    EXPECT_TRUE(std::isfinite(at(*surface, 1.0, 1.0)));
}

TEST(Formula, RefusesWithThePositionAndTheReason) {
    struct Case {
        const char* text;
        size_t position;  // counted from 1; one past the end when the formula stops short
        const char* reason;
    };
    // Positions by example: "sin(x" has five characters, so its missing parenthesis is reported at
    // 6, and the empty formula at 1. In "hypot(x)" the lack of an argument shows only at the
    // closing parenthesis, character 8.
    const Case cases[] = {
        {"sin(x", 6, "missing parenthesis"},
        {"x+*y", 3, "unexpected operator"},
        {"z * x", 1, "unknown name z: the variables are x and y"},
        {"x * foo(y)", 5, "unknown function foo"},
        {"x**2", 2, "** is no operator here: write ^ for a power (x^2)"},
        {"sine(x) + y", 1, "unknown function sine (did you mean sin?)"},
        {"sinn(x)", 1, "unknown function sinn (did you mean sin?)"},
        {"x + Pi", 5, "unknown name Pi: the variables are x and y (did you mean pi?)"},
        {"t * x", 1, "unknown name t: the variables are x and y"},
        {"sin (x)", 1, "sin is a function: write its ( right after the name, sin(...)"},
        {"x $ 2", 3, "unknown character '$'"},
        {"x y", 3, "unexpected variable"},
        {"", 1, "empty"},
        {"x, y", 2, "not a list"},
        {"x + ", 5, "ends too early"},
        {"(x))", 4, "parenthesis"},
        {"hypot(x)", 8, "too few arguments"},
        {"\"text\"", 7, "not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FormulaError error;
        EXPECT_FALSE(FormulaSurface::compile(c.text, error));
        // Looks for a fragment, so the wording around it may change without breaking the case.
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        EXPECT_EQ(error.position, c.position) << error.reason;
    }
}

TEST(Formula, KnowsEveryFunctionItOffersAndSuggestsThemForNearMisses) {
    // Each offered function, called with too many arguments, is refused as a known one.
    const char* functions[] = {"sin",   "cos",  "tan",  "asin",   "acos",   "atan",
                               "atan2", "sinh", "cosh", "tanh",   "asinh",  "acosh",
                               "atanh", "exp",  "ln",   "log",    "log2",   "log10",
                               "sqrt",  "abs",  "sign", "rint",   "floor",  "ceil",
                               "hypot", "fmod", "pow",  "sincos", "normal", "mandelbrot"};
    for (const char* name : functions) {
        SCOPED_TRACE(name);
        FormulaError error;
        // Three arguments are too many for every name listed. A function such as max does not fit
        // this list, because max(x, y, 10) compiles.
        EXPECT_FALSE(FormulaSurface::compile(std::string(name) + "(x, y, x)", error));
        EXPECT_EQ(error.reason.find("unknown"), std::string::npos) << error.reason;
    }
    // A near miss is told the nearest, whether muparser or this reader defines it.
    const std::pair<const char*, const char*> misses[] = {
        {"sqr(x)", "did you mean sqrt?"},
        {"atann2(x, y)", "did you mean atan2?"},
        {"mandelbrott(x, y)", "did you mean mandelbrot?"},
        {"hypo(x, y)", "did you mean hypot?"},
        {"avgg(x, y)", "did you mean avg?"}};
    for (const auto& [text, suggestion] : misses) {
        SCOPED_TRACE(text);
        FormulaError error;
        EXPECT_FALSE(FormulaSurface::compile(text, error));
        EXPECT_NE(error.reason.find(suggestion), std::string::npos) << error.reason;
    }
}

TEST(Formula, CannotChangeTheCallersValues) {
    // muparser lets a formula assign to a variable; the row it is given must stay as it was.
    const auto surface = compiled("x = x + 1");
    const std::vector<double> xs{1.0, 2.0, 3.0};
    std::vector<double> heights(3);
    surface->evaluateRow(xs.data(), xs.size(), 0.0, heights.data());
    EXPECT_EQ(xs, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(heights, (std::vector<double>{2.0, 3.0, 4.0}));
    // Each evaluation starts from the given values again.
    surface->evaluateRow(xs.data(), xs.size(), 0.0, heights.data());
    // Had the assignment carried over from the first evaluation, these would be 3, 4 and 5.
    EXPECT_EQ(heights, (std::vector<double>{2.0, 3.0, 4.0}));
}

TEST(Formula, ManyThreadsAtOnceGiveTheValuesOfOne) {
    const auto surface = compiled("sin(x * y) + x^2 / (1 + y^2)");
    // Rows of growing lengths, so that parsers grow their arrays while others evaluate.
    std::vector<std::vector<double>> rows;
    // Lengths run 1, 38, 75 and so on up to 593, which makes 17 rows.
    for (size_t n = 1; n <= 600; n += 37) {
        std::vector<double> xs(n);
        for (size_t i = 0; i < n; ++i) xs[i] = -3.0 + 0.01 * static_cast<double>(i);
        rows.push_back(xs);
    }
    // Clears its output first, so repeated calls on one vector leave just the last pass. Row r is
    // evaluated at y = 0.1 * r.
    auto evaluateAll = [&](std::vector<std::vector<double>>& out) {
        out.clear();
        for (size_t r = 0; r < rows.size(); ++r) {
            std::vector<double> heights(rows[r].size());
            surface->evaluateRow(rows[r].data(), rows[r].size(), 0.1 * static_cast<double>(r),
                                 heights.data());
            out.push_back(heights);
        }
    };
    std::vector<std::vector<double>> expected;
    evaluateAll(expected);
    // A row point by point gives the same doubles as the row at once.
    for (size_t i = 0; i < rows[3].size(); ++i) {
        // y is written as the product 0.1 * 3.0 to repeat the arithmetic of evaluateAll for r = 3.
        // The literal 0.3 is a different double and could change the last bits.
        EXPECT_TRUE(sameBits(at(*surface, rows[3][i], 0.1 * 3.0), expected[3][i]));
    }

    // Sized before any thread starts, so the elements the threads write to never move.
    std::vector<std::vector<std::vector<double>>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        // Captures the element itself through the loop's reference, so each thread fills its own
        // result and shares only the surface and the rows, which it reads.
        threads.emplace_back([&] {
            for (int repeat = 0; repeat < 20; ++repeat) evaluateAll(result);
        });
    }
    // All threads must have ended before their results are read, and a std::thread destroyed while
    // joinable would terminate the program.
    for (auto& t : threads) t.join();
    // Comparing with == works because this formula gives no NaN here: the divisor 1 + y^2 is at
    // least 1.
    for (const auto& result : results) EXPECT_EQ(result, expected);
}
