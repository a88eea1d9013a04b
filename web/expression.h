// A formula in x and y read into a tree and evaluated on doubles: the syntax, functions and
// messages of the render tool's formulas, for the web build, whose toolchain has no muparser.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "surface/formula.h"

struct ExpressionNode {
    enum class Kind { number, x, y, linear, assignX, assignY, negate, binary, choice, call };
    Kind kind = Kind::number;
    double value = 0.0;   // number; linear: the factor; ^: 2, 3 or 4 when multiplied out
    double offset = 0.0;  // linear: v * value + offset
    int op = 0;           // binary: the operator's character code; linear: 'x' or 'y'

    int function = 0;  // call: index into the function table
    std::vector<int> children;
};

struct Expression {
    std::vector<ExpressionNode> nodes;
    int root = -1;
};

// Reads `text`; false with `error` set (position counted from 1, one past the end when the
// formula stopped short) when it is not a formula, as FormulaSurface::compile refuses it.
bool parseExpression(const std::string& text, Expression& expression, FormulaError& error);

// The formula's value at (x, y). x and y are the formula's own: an assignment changes them for
// the rest of this evaluation only.
double evaluateExpression(const Expression& expression, double x, double y);
