// Formulas through muparser's C interface, one evaluation a point of compiled byte code. The
// library is loaded the first time a formula is compiled: a run that draws none maps neither it
// nor the C++ runtime and OpenMP libraries it brings, which would cost every run of the render
// tool a millisecond or more of loading and binding. Only C crosses into it, so the C++ runtime
// the library brings and the one a program may link statically never meet. muparser's bulk mode
// (a whole row a call, x and y read from arrays) measured slower here: it compiles the formula
// again on every call, and its OpenMP threads fight the engine's own.
#include "surface/formula.h"

#include <muParserDLL.h>
#include <muParserDef.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "loader/library_calls.h"
#include "scene/surfaces.h"
#include "text/unknown_name.h"

#ifndef SURFACES_MUPARSER_LIBRARY
#define SURFACES_MUPARSER_LIBRARY "libmuparser.so.2"
#endif

namespace {
double floorOf(double v) {
    return std::floor(v);
}
double ceilOf(double v) {
    return std::ceil(v);
}
double hypotOf(double a, double b) {
    return std::hypot(a, b);
}
double fmodOf(double a, double b) {
    return std::fmod(a, b);
}
double powOf(double a, double b) {
    return std::pow(a, b);
}

// The calls of the C interface that are used, found in the library once.
struct Muparser {
    decltype(&mupCreate) create;
    decltype(&mupRelease) release;
    decltype(&mupSetExpr) setExpr;
    decltype(&mupEval) eval;
    decltype(&mupEvalMulti) evalMulti;
    decltype(&mupDefineConst) defineConst;
    decltype(&mupDefineFun1) defineFun1;
    decltype(&mupDefineFun2) defineFun2;
    decltype(&mupDefineVar) defineVar;
    decltype(&mupError) failed;
    decltype(&mupGetErrorCode) errorCode;
    decltype(&mupGetErrorPos) errorPos;
    decltype(&mupGetErrorToken) errorToken;
    decltype(&mupGetConstNum) constantCount;
    decltype(&mupGetConst) constant;
};

// The library's calls, or null with the loader's reason; loaded once, and never unloaded, as
// parsers may live until the process ends.
const Muparser* loadMuparser(std::string& reason) {
    static std::string failure;
    static const Muparser* const loaded = [&]() -> const Muparser* {
        LibraryCalls library(SURFACES_MUPARSER_LIBRARY);
        if (!library.opened()) {
            failure = library.failure();
            return nullptr;
        }
        auto* calls = new Muparser;
        library.find(calls->create, "mupCreate");
        library.find(calls->release, "mupRelease");
        library.find(calls->setExpr, "mupSetExpr");
        library.find(calls->eval, "mupEval");
        library.find(calls->evalMulti, "mupEvalMulti");
        library.find(calls->defineConst, "mupDefineConst");
        library.find(calls->defineFun1, "mupDefineFun1");
        library.find(calls->defineFun2, "mupDefineFun2");
        library.find(calls->defineVar, "mupDefineVar");
        library.find(calls->failed, "mupError");
        library.find(calls->errorCode, "mupGetErrorCode");
        library.find(calls->errorPos, "mupGetErrorPos");
        library.find(calls->errorToken, "mupGetErrorToken");
        library.find(calls->constantCount, "mupGetConstNum");
        library.find(calls->constant, "mupGetConst");
        if (!library.complete()) {
            failure = SURFACES_MUPARSER_LIBRARY ": not the C interface of muparser";
            delete calls;
            return nullptr;
        }
        return calls;
    }();
    if (loaded == nullptr) reason = failure;
    return loaded;
}

// The room of the library's buffer for an error's token, its terminating zero left out.
constexpr size_t kTokenRoom = 2047;

// muparser's own functions, which its C interface does not list; the formula test holds them to
// what the library reads.
const char* const kLibraryFunctions[] = {"abs",   "acos", "acosh", "asin", "asinh", "atan", "atan2",
                                         "atanh", "avg",  "cos",   "cosh", "exp",   "ln",   "log",
                                         "log10", "log2", "max",   "min",  "rint",  "sign", "sin",
                                         "sinh",  "sqrt", "sum",   "tan",  "tanh"};

// The functions a formula may call beyond muparser's own.
struct Function1 {
    const char* name;
    muFun1_t call;
};
struct Function2 {
    const char* name;
    muFun2_t call;
};
const Function1 kOwnFunctions1[] = {{"floor", floorOf}, {"ceil", ceilOf}, {"normal", normalCdf}};
const Function2 kOwnFunctions2[] = {{"hypot", hypotOf},
                                    {"fmod", fmodOf},
                                    {"pow", powOf},
                                    {"sincos", sinCos},
                                    {"mandelbrot", mandelbrotCount}};

// A parser with its own x and y: the formula may assign to them, so the engine's values are
// copied in, never handed over. Errors are kept by the parser, to be asked for with failed().
struct Evaluator {
    const Muparser& mu;
    muParserHandle_t parser;
    double x = 0.0;
    double y = 0.0;

    Evaluator(const Muparser& calls, const std::string& text)
        : mu(calls), parser(calls.create(muBASETYPE_FLOAT)) {
        mu.defineConst(parser, "pi", M_PI);
        mu.defineConst(parser, "e", M_E);
        for (const Function1& f : kOwnFunctions1) mu.defineFun1(parser, f.name, f.call, 1);
        for (const Function2& f : kOwnFunctions2) mu.defineFun2(parser, f.name, f.call, 1);
        mu.defineVar(parser, "x", &x);
        mu.defineVar(parser, "y", &y);
        mu.setExpr(parser, text.c_str());
    }
    ~Evaluator() { mu.release(parser); }
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;
};

// Why muparser refused a formula; `hasToken` (asked only where the reason depends on it) says
// whether its error names a piece of the formula.
template <typename HasToken>
std::string reasonOf(int code, const HasToken& hasToken) {
    switch (code) {
        case mu::ecUNEXPECTED_OPERATOR:
            return "unexpected operator";
        case mu::ecUNASSIGNABLE_TOKEN:
            return "unknown name or character";
        case mu::ecUNEXPECTED_EOF:
            return "the formula ends too early";
        case mu::ecUNEXPECTED_ARG_SEP:
            return "unexpected comma";
        case mu::ecUNEXPECTED_ARG:
        case mu::ecUNEXPECTED_VAL:
            return "unexpected value";
        case mu::ecUNEXPECTED_VAR:
            return "unexpected variable";
        case mu::ecUNEXPECTED_PARENS:
            return "unexpected parenthesis";
        case mu::ecMISSING_PARENS:
            return "missing parenthesis";
        case mu::ecUNEXPECTED_FUN:
            return "unexpected function";
        case mu::ecTOO_MANY_PARAMS:
            return "too many arguments";
        case mu::ecTOO_FEW_PARAMS:
            return "too few arguments";
        case mu::ecUNEXPECTED_STR:
        case mu::ecSTR_RESULT:
        case mu::ecUNTERMINATED_STRING:
        case mu::ecSTRING_EXPECTED:
        case mu::ecVAL_EXPECTED:
        case mu::ecOPRT_TYPE_CONFLICT:
            return "text is not a number";
        case mu::ecEMPTY_EXPRESSION:
            return "the formula is empty";
        case mu::ecUNEXPECTED_CONDITIONAL:
        case mu::ecMISPLACED_COLON:
            return "misplaced ? or :";
        case mu::ecMISSING_ELSE_CLAUSE:
            return "a ? without its :";
        case mu::ecINVALID_CHARACTERS_FOUND:
            return "a character that is not printable";
        case mu::ecEXPRESSION_TOO_LONG:
            return "the formula is too long";
        case mu::ecIDENTIFIER_TOO_LONG:
            return "a name is too long";
        default:
            return hasToken() ? "cannot use this here" : std::string("not a formula");
    }
}
// What to say about an unknown name at `at` (0-based), with the parser's own functions and
// constants.
std::string describeUnknownName(const std::string& text, size_t at, const Evaluator& names) {
    std::vector<std::string> functions(std::begin(kLibraryFunctions), std::end(kLibraryFunctions));
    for (const Function1& f : kOwnFunctions1) functions.emplace_back(f.name);
    for (const Function2& f : kOwnFunctions2) functions.emplace_back(f.name);
    std::sort(functions.begin(), functions.end());
    std::vector<std::string> constants;
    const int count = names.mu.constantCount(names.parser);
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        double value = 0.0;
        names.mu.constant(names.parser, static_cast<unsigned>(i), &name, &value);
        if (name != nullptr) constants.emplace_back(name);
    }
    std::sort(constants.begin(), constants.end());
    return ::describeUnknownName(text, at, functions, constants);
}
}  // namespace

struct FormulaSurface::Parsers {
    std::mutex mutex;
    std::vector<std::unique_ptr<Evaluator>> idle;
};

FormulaSurface::FormulaSurface(std::string text)
    : text_(std::move(text)), parsers_(std::make_unique<Parsers>()) {}

FormulaSurface::~FormulaSurface() = default;

std::unique_ptr<FormulaSurface> FormulaSurface::compile(const std::string& text,
                                                        FormulaError& error) {
    // Python's and Fortran's power, which muparser reads as two multiplications.
    const size_t power = text.find("**");
    if (power != std::string::npos) {
        error = {power + 1, "** is no operator here: write ^ for a power (x^2)"};
        return nullptr;
    }
    std::string unloaded;
    const Muparser* mu = loadMuparser(unloaded);
    if (mu == nullptr) {
        error = {1, "formulas are read by muparser, which cannot be loaded: " + unloaded};
        return nullptr;
    }
    auto evaluator = std::make_unique<Evaluator>(*mu, text);
    // muparser refuses some formulas as they are set, and reads the rest at their first
    // evaluation, so that is where the other errors show.
    int results = 0;
    bool refused = mu->failed(evaluator->parser);
    if (!refused) {
        mu->evalMulti(evaluator->parser, &results);
        refused = mu->failed(evaluator->parser);
    }
    if (refused) {
        const int code = mu->errorCode(evaluator->parser);
        const auto position = static_cast<size_t>(std::max(0, mu->errorPos(evaluator->parser)));
        // The token is a piece of the formula from the position on, copied into a buffer of
        // the library's that holds 2047 characters and is not checked: a longer rest is not
        // asked about, and has a token of a character at least.
        const auto hasToken = [&] {
            if (position < text.size() && text.size() - position >= kTokenRoom) return true;
            const char* token = mu->errorToken(evaluator->parser);
            return token != nullptr && *token != '\0';
        };
        error = {std::min(position, text.size()) + 1, reasonOf(code, hasToken)};
        if (code == mu::ecUNASSIGNABLE_TOKEN && position < text.size()) {
            const Evaluator names(*mu, "0");
            error.reason = describeUnknownName(text, position, names);
        }
        return nullptr;
    }
    if (results != 1) {
        error = {text.find(',') + 1, "one formula, not a list separated by commas"};
        return nullptr;
    }
    std::unique_ptr<FormulaSurface> surface(new FormulaSurface(text));
    surface->parsers_->idle.push_back(std::move(evaluator));
    return surface;
}

void FormulaSurface::evaluateRow(const double* xs, size_t count, double y, double* heights) const {
    if (count == 0) return;
    std::unique_ptr<Evaluator> evaluator;
    {
        std::lock_guard<std::mutex> lock(parsers_->mutex);
        if (!parsers_->idle.empty()) {
            evaluator = std::move(parsers_->idle.back());
            parsers_->idle.pop_back();
        }
    }
    // The formula compiled once already, so a fresh parser for a new thread cannot fail.
    if (!evaluator) {
        std::string ignored;
        evaluator = std::make_unique<Evaluator>(*loadMuparser(ignored), text_);
    }
    const auto eval = evaluator->mu.eval;
    const muParserHandle_t parser = evaluator->parser;
    for (size_t i = 0; i < count; ++i) {
        evaluator->x = xs[i];
        evaluator->y = y;
        heights[i] = eval(parser);
    }
    std::lock_guard<std::mutex> lock(parsers_->mutex);
    parsers_->idle.push_back(std::move(evaluator));
}
