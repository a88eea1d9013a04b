// Formulas through muparser, one evaluation a point of compiled byte code. muparser's bulk mode
// (a whole row a call, x and y read from arrays) measured slower here: it compiles the formula
// again on every call, and its OpenMP threads fight the engine's own.
#include "surface/formula.h"

#include <muParser.h>

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "scene/surfaces.h"
#include "text/unknown_name.h"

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

// A parser with its own x and y: the formula may assign to them, so the engine's values are
// copied in, never handed over.
struct Evaluator {
    mu::Parser parser;
    double x = 0.0;
    double y = 0.0;

    explicit Evaluator(const std::string& text) {
        parser.DefineConst("pi", M_PI);
        parser.DefineConst("e", M_E);
        parser.DefineFun("floor", floorOf);
        parser.DefineFun("ceil", ceilOf);
        parser.DefineFun("hypot", hypotOf);
        parser.DefineFun("fmod", fmodOf);
        parser.DefineFun("pow", powOf);
        parser.DefineFun("sincos", sinCos);
        parser.DefineFun("normal", normalCdf);
        parser.DefineFun("mandelbrot", mandelbrotCount);
        parser.DefineVar("x", &x);
        parser.DefineVar("y", &y);
        parser.SetExpr(text);
    }
};

std::string reasonOf(const mu::Parser::exception_type& e) {
    const std::string& token = e.GetToken();
    switch (e.GetCode()) {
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
            return token.empty() ? std::string("not a formula") : "cannot use this here";
    }
}
// What to say about an unknown name at `at` (0-based), with the parser's own functions and
// constants.
std::string describeUnknownName(const std::string& text, size_t at, const mu::Parser& parser) {
    std::vector<std::string> functions;
    for (const auto& entry : parser.GetFunDef()) functions.push_back(entry.first);
    std::vector<std::string> constants;
    for (const auto& entry : parser.GetConst()) constants.push_back(entry.first);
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
    try {
        auto evaluator = std::make_unique<Evaluator>(text);
        // muparser reads the formula at its first evaluation, so that is where errors show.
        evaluator->parser.Eval();
        if (evaluator->parser.GetNumResults() != 1) {
            error = {text.find(',') + 1, "one formula, not a list separated by commas"};
            return nullptr;
        }
        std::unique_ptr<FormulaSurface> surface(new FormulaSurface(text));
        surface->parsers_->idle.push_back(std::move(evaluator));
        return surface;
    } catch (const mu::Parser::exception_type& e) {
        const auto position = static_cast<size_t>(std::max(0, e.GetPos()));
        error = {std::min(position, text.size()) + 1, reasonOf(e)};
        if (e.GetCode() == mu::ecUNASSIGNABLE_TOKEN && position < text.size()) {
            const Evaluator names("0");
            error.reason = describeUnknownName(text, position, names.parser);
        }
        return nullptr;
    }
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
    if (!evaluator) evaluator = std::make_unique<Evaluator>(text_);
    for (size_t i = 0; i < count; ++i) {
        evaluator->x = xs[i];
        evaluator->y = y;
        heights[i] = evaluator->parser.Eval();
    }
    std::lock_guard<std::mutex> lock(parsers_->mutex);
    parsers_->idle.push_back(std::move(evaluator));
}
