// A surface written as a formula in x and y, such as "sin(x) * cos(y)" or "x^2 - y^2".
#pragma once

#include <memory>
#include <string>

#include "plot/engine.h"

// Where and why a formula was refused: `position` counts characters from 1, and is one past the
// end when the formula stopped short.
struct FormulaError {
    size_t position = 0;
    std::string reason;
};

// Evaluates the formula point by point. Safe to call from several threads at once: every
// thread that calls it works with a parser of its own, taken from a pool and given back.
class FormulaSurface final : public RowSurface {
public:
    // The usual operators (+ - * / ^, comparisons, && ||, ?:), the functions sin cos tan asin
    // acos atan atan2 sinh cosh tanh asinh acosh atanh exp ln log (natural) log2 log10 sqrt abs
    // sign rint floor ceil min max sum avg hypot fmod pow, the built-in surfaces sincos(x, y),
    // normal(x) (the normal distribution approximation) and mandelbrot(x, y), and the constants
    // pi and e. Returns null with `error` set when the formula is not one of these.
    static std::unique_ptr<FormulaSurface> compile(const std::string& text, FormulaError& error);

    ~FormulaSurface() override;
    void evaluateRow(const double* xs, size_t count, double y, double* heights) const override;

private:
    struct Parsers;
    explicit FormulaSurface(std::string text);

    std::string text_;
    std::unique_ptr<Parsers> parsers_;
};
