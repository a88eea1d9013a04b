// FormulaSurface for the web build: formulas read by the build's own expression reader, since
// the web toolchain has no muparser. The reader keeps no state, so threads may share one.
#include <memory>
#include <utility>

#include "surface/formula.h"
#include "web/expression.h"

struct FormulaSurface::Parsers {
    Expression expression;
};

FormulaSurface::FormulaSurface(std::string text)
    : text_(std::move(text)), parsers_(std::make_unique<Parsers>()) {}

FormulaSurface::~FormulaSurface() = default;

std::unique_ptr<FormulaSurface> FormulaSurface::compile(const std::string& text,
                                                        FormulaError& error) {
    Expression expression;
    if (!parseExpression(text, expression, error)) return nullptr;
    std::unique_ptr<FormulaSurface> surface(new FormulaSurface(text));
    surface->parsers_->expression = std::move(expression);
    return surface;
}

void FormulaSurface::evaluateRow(const double* xs, size_t count, double y, double* heights) const {
    for (size_t i = 0; i < count; ++i)
        heights[i] = evaluateExpression(parsers_->expression, xs[i], y);
}
