// A recursive-descent reader for the formula syntax, with the render tool's priorities: || then
// &&, the comparisons, + and -, * and / (and the signs), ^ binding right to left, ?: and the
// assignment to x or y below them all.
#include "web/expression.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "scene/surfaces.h"
#include "text/unknown_name.h"

namespace {
// The check in parseExpression is >=, so the longest formula it accepts has 19999 characters.
constexpr size_t kLongestFormula = 20000;
// The reader and the evaluator recurse once a level of parentheses, functions, powers and
// operands; a browser's call stack holds some thousands of levels, the native reader any number.
constexpr int kDeepest = 1000;
// The number in the message is written out by hand and has to change together with kDeepest.
constexpr const char* kTooDeep = "the formula is nested too deeply for the web page (1000 levels)";
// The native reader's own _pi, with twelve decimals.
constexpr double kShortPi = 3.141592653589;

// NaN fails both comparisons and gives 0, as do 0 and -0.
double sign(double v) {
    return v < 0.0 ? -1.0 : v > 0.0 ? 1.0 : 0.0;
}
// Halves go upwards, not away from zero or to the even number: 2.5 gives 3, -2.5 gives -2. The
// formula function rint uses this, so it differs from std::rint.
double roundHalfUp(double v) {
    return std::floor(v + 0.5);
}

// An entry with one or two arguments fills the matching pointer; a variadic entry leaves both
// null, and evaluate() then picks its code by name. A call node stores the entry's position in
// kFunctions, so a tree is only valid with the table it was read with.
struct Function {
    const char* name;
    int arguments;  // -1: one or more
    double (*one)(double);
    double (*two)(double, double);
};

double ln(double v) {
    return std::log(v);
}
// Adds from left to right; another order could round differently.
double sumOf(const double* v, size_t n) {
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += v[i];
    return sum;
}

// The variadic ones by name, the others through their pointers.
const Function kFunctions[] = {
    {"sin", 1, [](double v) { return std::sin(v); }, nullptr},
    {"cos", 1, [](double v) { return std::cos(v); }, nullptr},
    {"tan", 1, [](double v) { return std::tan(v); }, nullptr},
    {"asin", 1, [](double v) { return std::asin(v); }, nullptr},
    {"acos", 1, [](double v) { return std::acos(v); }, nullptr},
    {"atan", 1, [](double v) { return std::atan(v); }, nullptr},
    {"sinh", 1, [](double v) { return std::sinh(v); }, nullptr},
    {"cosh", 1, [](double v) { return std::cosh(v); }, nullptr},
    {"tanh", 1, [](double v) { return std::tanh(v); }, nullptr},
    // The inverse hyperbolic functions and log2 by their textbook formulas, as the native reader
    // computes them.
    {"asinh", 1, [](double v) { return std::log(v + std::sqrt(v * v + 1)); }, nullptr},
    {"acosh", 1, [](double v) { return std::log(v + std::sqrt(v * v - 1)); }, nullptr},
    {"atanh", 1, [](double v) { return 0.5 * std::log((1 + v) / (1 - v)); }, nullptr},
    {"exp", 1, [](double v) { return std::exp(v); }, nullptr},
    {"ln", 1, ln, nullptr},
    {"log", 1, ln, nullptr},
    {"log2", 1, [](double v) { return std::log(v) / std::log(2.0); }, nullptr},
    {"log10", 1, [](double v) { return std::log10(v); }, nullptr},
    {"sqrt", 1, [](double v) { return std::sqrt(v); }, nullptr},
    {"abs", 1, [](double v) { return std::fabs(v); }, nullptr},
    {"sign", 1, sign, nullptr},
    {"rint", 1, roundHalfUp, nullptr},
    {"floor", 1, [](double v) { return std::floor(v); }, nullptr},
    {"ceil", 1, [](double v) { return std::ceil(v); }, nullptr},
    {"normal", 1, normalCdf, nullptr},
    {"atan2", 2, nullptr, [](double a, double b) { return std::atan2(a, b); }},
    {"hypot", 2, nullptr, [](double a, double b) { return std::hypot(a, b); }},
    {"fmod", 2, nullptr, [](double a, double b) { return std::fmod(a, b); }},
    {"pow", 2, nullptr, [](double a, double b) { return std::pow(a, b); }},
    {"sincos", 2, nullptr, sinCos},
    {"mandelbrot", 2, nullptr, mandelbrotCount},
    {"min", -1, nullptr, nullptr},
    {"max", -1, nullptr, nullptr},
    {"sum", -1, nullptr, nullptr},
    {"avg", -1, nullptr, nullptr},
};

// Operator codes of binary nodes, by priority from the lowest.
struct Operator {
    const char* text;
    // Two-character comparisons have a letter as their code. combine() and evaluate() switch on
    // these codes, so a new operator needs a case there: evaluate() treats a code it has no case
    // for as a power.
    int code;
    int priority;
};
// next() takes the first entry that matches, so an operator must stand before any shorter one it
// begins with: with < ahead of <=, x<=2 would be read as x < followed by a stray =.
const Operator kOperators[] = {
    {"||", '|', 1}, {"&&", '&', 2}, {"<=", 'l', 4}, {">=", 'g', 4}, {"!=", 'n', 4},
    {"==", 'e', 4}, {"<", '<', 4},  {">", '>', 4},  {"+", '+', 5},  {"-", '-', 5},
    {"*", '*', 6},  {"/", '/', 6},  {"^", '^', 7},
};
// The operand of a sign is read from priority 7 up, so it takes in powers but no products: -x^2 is
// -(x^2), and -x*y is (-x)*y.
constexpr int kSignPriority = 6;

// The default kind, end, also serves next() as the mark of a token not yet recognised. A token
// holds only indexes and a pointer into the static kOperators, so copies can be kept and put back
// freely.
struct Token {
    enum class Kind {
        end,
        number,
        name,
        op,
        open,
        close,
        comma,
        question,
        colon,
        assign,
        text,
        bad
    };
    Kind kind = Kind::end;
    size_t start = 0;
    size_t length = 0;
    double value = 0.0;
    const Operator* op = nullptr;
};

// One instance goes by reference through a whole evaluation, which is how an assignment reaches
// the nodes evaluated after it.
struct Variables {
    double x, y;
};
// Declared ahead because Reader::fold() computes constant nodes with the same code that evaluates
// the finished tree.
double evaluate(const std::vector<ExpressionNode>& nodes, int index, Variables& v);

struct Failure {
    size_t index;  // counted from 0
    const char* reason;
};

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Control characters count as blanks, as in the native reader.
bool isBlank(char c) {
    // A zero byte is no blank, and neither is a byte above 127, whether char is signed or not;
    // next() turns both into a bad token.
    return c > 0 && c <= ' ';
}

// Reads with one current token. A reading method starts with token_ on its first token and, on
// success, leaves it on the first one it did not use; on false the failure is already recorded and
// callers just pass the false on. Children are added before their parent, so a node refers only to
// smaller indexes.
class Reader {
public:
    // Both arguments are kept as references and must outlive the reader.
    Reader(const std::string& text, Expression& out) : text_(text), out_(out) {}

    // Throws nothing: errors come back as a Failure through `failure`.
    bool read(Failure& failure) {
        failure_ = &failure;
        next();
        std::vector<int> results;
        for (;;) {
            int node = -1;
            if (!assignment(node)) return false;
            results.push_back(node);
            if (token_.kind == Token::Kind::comma) {
                next();
                continue;
            }
            if (token_.kind != Token::Kind::end) return unexpected(token_);
            break;
        }
        // A list is read to its end before it is refused, so a syntax error in a later item is
        // reported in place of this message.
        if (results.size() != 1) {
            failure = {text_.find(','), "one formula, not a list separated by commas"};
            return false;
        }
        out_.root = results[0];
        return true;
    }

private:
    // Returns false so that a caller can record the reason and give up in one statement.
    bool fail(size_t index, const char* reason) {
        *failure_ = {index, reason};
        return false;
    }

    // What a token is doing where it cannot stand.
    bool unexpected(const Token& t) {
        switch (t.kind) {
            case Token::Kind::end:
                // The index is the text's size, which becomes a position one past the end: "x+" is
                // reported at 3. "sin(x" still has a parenthesis open, so it gets the other
                // message.
                return fail(text_.size(),
                            depth_ > 0 ? "missing parenthesis" : "the formula ends too early");
            case Token::Kind::number:
                return fail(t.start, "unexpected value");
            case Token::Kind::name:
                // Any name that is neither a function nor a constant, known or not, ends up as a
                // variable below.
                if (functionOf(t) >= 0) return fail(t.start, "unexpected function");
                if (isConstant(t)) return fail(t.start, "unexpected value");
                return fail(t.start, "unexpected variable");
            case Token::Kind::op:
            case Token::Kind::assign:
                return fail(t.start, "unexpected operator");
            case Token::Kind::open:
            case Token::Kind::close:
                return fail(t.start, "unexpected parenthesis");
            case Token::Kind::comma:
                return fail(t.start, "unexpected comma");
            case Token::Kind::question:
                return fail(t.start, "misplaced ? or :");
            case Token::Kind::colon:
                return fail(t.start + 1, "misplaced ? or :");
            case Token::Kind::text:
                // Reported at the end of the formula, not at the quotation mark.
                return fail(text_.size(), "text is not a number");
            case Token::Kind::bad:
                return fail(t.start, "unknown name or character");
        }
        return false;
    }

    std::string nameOf(const Token& t) const { return text_.substr(t.start, t.length); }
    // Gives the index into kFunctions, or -1 for another name or another kind of token.
    int functionOf(const Token& t) const {
        if (t.kind != Token::Kind::name) return -1;
        const std::string name = nameOf(t);
        for (size_t i = 0; i < sizeof kFunctions / sizeof kFunctions[0]; ++i) {
            if (name == kFunctions[i].name) return static_cast<int>(i);
        }
        return -1;
    }
    // Does not look at the kind: both callers have already established that the token is a name.
    bool isConstant(const Token& t) const {
        const std::string name = nameOf(t);
        return name == "pi" || name == "e" || name == "_pi" || name == "_e";
    }
    bool isVariable(const Token& t) const {
        return t.kind == Token::Kind::name && (nameOf(t) == "x" || nameOf(t) == "y");
    }

    // Reads the token at position_ into token_ and moves position_ just past it. At the end of the
    // text the token is an empty one starting at text_.size(), and further calls give the same
    // again.
    void next() {
        size_t i = position_;
        while (i < text_.size() && isBlank(text_[i])) ++i;
        Token t;
        t.start = i;
        position_ = i;
        if (i == text_.size()) {
            token_ = t;
            return;
        }
        const char c = text_[i];
        auto single = [&](Token::Kind kind) {
            t.kind = kind;
            t.length = 1;
        };
        // A point opens a number only before a digit: .5 is a number, a lone point a bad token. A
        // point after digits needs nothing behind it, so 5. is a number too.
        if (isDigit(c) || (c == '.' && i + 1 < text_.size() && isDigit(text_[i + 1]))) {
            size_t j = i;
            while (j < text_.size() && isDigit(text_[j])) ++j;
            if (j < text_.size() && text_[j] == '.') {
                ++j;
                while (j < text_.size() && isDigit(text_[j])) ++j;
            }
            if (j < text_.size() && (text_[j] == 'e' || text_[j] == 'E')) {
                // The exponent belongs to the number only if a digit follows the e and its
                // optional sign. 2e3 is 2000, but 2e is the number 2 followed by the constant e,
                // which operand() then refuses.
                size_t k = j + 1;
                if (k < text_.size() && (text_[k] == '+' || text_[k] == '-')) ++k;
                if (k < text_.size() && isDigit(text_[k])) {
                    while (k < text_.size() && isDigit(text_[k])) ++k;
                    j = k;
                }
            }
            t.kind = Token::Kind::number;
            t.length = j - i;
            // strtod sees just the characters scanned above, so it cannot take more by rules of
            // its own: 0x1F stays the number 0 followed by the name x1F.
            t.value = std::strtod(text_.substr(i, j - i).c_str(), nullptr);
        } else if (isNameStart(c)) {
            size_t j = i;
            while (j < text_.size() && isNameChar(text_[j])) ++j;
            t.kind = Token::Kind::name;
            t.length = j - i;
        } else if (c == '(') {
            single(Token::Kind::open);
        } else if (c == ')') {
            single(Token::Kind::close);
        } else if (c == ',') {
            single(Token::Kind::comma);
        } else if (c == '?') {
            single(Token::Kind::question);
        } else if (c == ':') {
            single(Token::Kind::colon);
        } else if (c == '"') {
            single(Token::Kind::text);
        } else {
            for (const Operator& op : kOperators) {
                const size_t n = std::strlen(op.text);
                if (text_.compare(i, n, op.text) == 0) {
                    t.kind = Token::Kind::op;
                    t.length = n;
                    t.op = &op;
                    break;
                }
            }
            // The kind is still end when no operator matched. Since the table goes first, == is a
            // comparison and only a single = an assignment.
            if (t.kind == Token::Kind::end && c == '=') single(Token::Kind::assign);
            if (t.kind == Token::Kind::end) single(Token::Kind::bad);
        }
        token_ = t;
        position_ = t.start + t.length;
    }

    // A binary node, simplified as the native reader simplifies its byte code, since the
    // simpler forms round differently: constants folded; x or y times a constant, and sums of
    // one variable's multiples and constants, as one linear node v * factor + offset (so
    // x + 0.1 + 0.2 is x * 1 + 0.30000000000000004); a linear node divided by a constant
    // divides its factor and offset; v ^ 2, 3 or 4 multiplied out.
    int combine(int op, int left, int right) {
        const ExpressionNode a = out_.nodes[static_cast<size_t>(left)];
        const ExpressionNode b = out_.nodes[static_cast<size_t>(right)];
        using Kind = ExpressionNode::Kind;
        const auto isNumber = [](const ExpressionNode& n) { return n.kind == Kind::number; };
        const auto isVariable = [](const ExpressionNode& n) {
            return n.kind == Kind::x || n.kind == Kind::y;
        };
        const auto isLinear = [](const ExpressionNode& n) { return n.kind == Kind::linear; };
        // The variable a node is a multiple of, as 'x' or 'y', or 0 for a node that is no such
        // multiple.
        const auto variableOf = [](const ExpressionNode& n) {
            return n.kind == Kind::linear ? n.op
                   : n.kind == Kind::x    ? 'x'
                   : n.kind == Kind::y    ? 'y'
                                          : 0;
        };
        ExpressionNode n;
        n.kind = Kind::binary;
        n.op = op;
        n.children = {left, right};
        if (isNumber(a) && isNumber(b)) return fold(n);
        // With offsetOf, views three kinds of node as v * factor + offset: a number c as 0 and c,
        // a plain variable as 1 and 0, a linear node as its own pair. Other kinds must not be
        // passed in; the conditions below see to that.
        const auto factorOf = [&](const ExpressionNode& m) {
            return isNumber(m) ? 0.0 : isVariable(m) ? 1.0 : m.value;
        };
        const auto offsetOf = [&](const ExpressionNode& m) {
            return isNumber(m) ? m.value : m.offset;
        };
        ExpressionNode linear;
        linear.kind = Kind::linear;
        if (op == '+' || op == '-') {
            const bool sameVariable = variableOf(a) != 0 && variableOf(a) == variableOf(b);
            const bool oneNumber =
                (isNumber(a) && variableOf(b) != 0) || (isNumber(b) && variableOf(a) != 0);
            if (sameVariable || oneNumber) {
                // A difference is a sum with the right side's factor and offset negated: 5 - x
                // gives factor 0 - 1 = -1 and offset 5 - 0 = 5. In x*2 + x + 3 the factors 2 and 1
                // make 3, then the offset becomes 3. x + y has two variables and stays a binary
                // node.
                const double sign = op == '-' ? -1.0 : 1.0;
                linear.op = variableOf(a) != 0 ? variableOf(a) : variableOf(b);
                linear.value = factorOf(a) + sign * factorOf(b);
                linear.offset = offsetOf(a) + sign * offsetOf(b);
                return add(linear);
            }
        } else if (op == '*') {
            if ((isVariable(a) && isNumber(b)) || (isNumber(a) && isVariable(b))) {
                linear.op = variableOf(a) != 0 ? variableOf(a) : variableOf(b);
                linear.value = isNumber(a) ? a.value : b.value;
                linear.offset = 0.0;
                return add(linear);
            }
            // The constant multiplies both parts: (x + 1) * 3 becomes x * 3 + 3.
            if ((isLinear(a) && isNumber(b)) || (isNumber(a) && isLinear(b))) {
                linear = isLinear(a) ? a : b;
                const double factor = isNumber(a) ? a.value : b.value;
                linear.value *= factor;
                linear.offset *= factor;
                return add(linear);
            }
        } else if (op == '/') {
            // Only a linear node is divided here: (x + 1) / 2 becomes x * 0.5 + 0.5, while x / 3
            // stays a binary node. A zero divisor is left to evaluate(), which divides as doubles
            // do.
            if (isLinear(a) && isNumber(b) && b.value != 0.0) {
                linear = a;
                linear.value /= b.value;
                linear.offset /= b.value;
                return add(linear);
            }
        } else if (op == '^' && isVariable(a) && isNumber(b)) {
            // The exponent in value is the mark on which evaluate() multiplies instead of calling
            // std::pow; otherwise value stays 0. The base must be a plain variable, so (x + 1)^2
            // goes through std::pow.
            if (b.value == 2.0 || b.value == 3.0 || b.value == 4.0) n.value = b.value;
        }
        return add(n);
    }

    // A node whose children are all numbers, replaced by its number.
    int fold(const ExpressionNode& n) {
        // The node has to be in the list for evaluate() to reach it. It and its children stay
        // there unused, so indexes already handed out remain valid. The variables are never read,
        // as the children are numbers. The result has no children and so counts as one level
        // again: a long sum of constants does not grow deep.
        const int index = add(n);
        ExpressionNode number;
        Variables none{0.0, 0.0};
        number.value = evaluate(out_.nodes, index, none);
        return add(number);
    }

    // Every node must enter through here, since depths_ runs parallel to out_.nodes. The depth
    // matters for evaluate(), which recurses along it: binary() builds x*y*x*y... in a loop,
    // without nesting itself, yet each operator puts the tree one level higher. add() returns an
    // index and cannot fail, so it raises tooDeep_, which assignment() reports.
    int add(ExpressionNode node) {
        int depth = 1;
        for (int child : node.children)
            depth = std::max(depth, depths_[static_cast<size_t>(child)] + 1);
        tooDeep_ = tooDeep_ || depth > kDeepest;
        out_.nodes.push_back(std::move(node));
        depths_.push_back(depth);
        return static_cast<int>(out_.nodes.size() - 1);
    }

    // Counts the levels the reader is in, for as long as it lives.
    struct Level {
        // The destructor undoes the count on each way out, including the early returns after an
        // error.
        explicit Level(int& n) : levels(++n) {}
        ~Level() { --levels; }
        int& levels;
    };

    // The entry for a complete formula, used for the whole text, parentheses, arguments, both
    // branches of ?: and the right side of an assignment. The whole text is level 1, so 999 nested
    // parentheses pass and the 1000th is refused. tooDeep_ is looked at again afterwards because
    // the nodes added in between may have raised it.
    bool assignment(int& node) {
        const Level level(nesting_);
        if (nesting_ > kDeepest || tooDeep_) return fail(token_.start, kTooDeep);
        if (!assignmentWithin(node)) return false;
        if (tooDeep_) return fail(token_.start, kTooDeep);
        return true;
    }

    bool assignmentWithin(int& node) {
        if (isVariable(token_)) {
            // x = ... or y = ...: look one token ahead.
            const Token saved = token_;
            // The token and the position belong together: restoring just one would make next()
            // skip or repeat a token. x == 2 takes this way back, since its second token is an
            // operator.
            const size_t savedPosition = position_;
            next();
            if (token_.kind == Token::Kind::assign) {
                next();
                int value = -1;
                // The right side may itself be an assignment, so x = y = 2 sets y first and then x
                // to the same value.
                if (!assignment(value)) return false;
                ExpressionNode n;
                n.kind = nameOf(saved) == "x" ? ExpressionNode::Kind::assignX
                                              : ExpressionNode::Kind::assignY;
                n.children = {value};
                node = add(n);
                return true;
            }
            token_ = saved;
            position_ = savedPosition;
        }
        return choice(node);
    }

    // The condition is read without assignments unless it is in parentheses. Both branches are
    // complete formulas, so a second ?: after the colon belongs to the else branch.
    bool choice(int& node) {
        if (!binary(1, node)) return false;
        if (token_.kind != Token::Kind::question) return true;
        next();
        int yes = -1, no = -1;
        if (!assignment(yes)) return false;
        // Reported at position 1, wherever the ? stands.
        if (token_.kind != Token::Kind::colon) return fail(0, "a ? without its :");
        next();
        if (!assignment(no)) return false;
        ExpressionNode n;
        n.kind = ExpressionNode::Kind::choice;
        // evaluate() relies on this order: condition, value if true, value if false.
        n.children = {node, yes, no};
        node = add(n);
        return true;
    }

    // Reads an operand and then each operator of priority lowest or higher, folding the result so
    // far into the left side. In x - y - 2 the right side of the first - is read from priority 6,
    // stops at the second -, and the loop makes (x - y) - 2. In x + y * 2 that same right side
    // takes in the *, so y * 2 is built first.
    bool binary(int lowest, int& node) {
        if (!operand(node)) return false;
        while (token_.kind == Token::Kind::op && token_.op->priority >= lowest) {
            const Operator* op = token_.op;
            next();
            int right = -1;
            // ^ groups from the right: its right side may hold another ^.
            if (!binary(op->code == '^' ? op->priority : op->priority + 1, right)) return false;
            node = combine(op->code, node, right);
        }
        // assignmentWithin() has already dealt with x = and y =, so a = here follows something
        // that cannot be assigned to, as in x*y = 2.
        if (token_.kind == Token::Kind::assign) return unexpected(token_);
        return true;
    }

    bool operand(int& node) {
        const Token t = token_;
        if (t.kind == Token::Kind::op && (t.op->code == '-' || t.op->code == '+')) {
            next();
            if (token_.kind == Token::Kind::end) return fail(text_.size(), "cannot use this here");
            // Two signs in a row (--x, - +x) are refused where the second one ends.
            if (token_.kind == Token::Kind::op &&
                (token_.op->code == '-' || token_.op->code == '+')) {
                return fail(token_.start + 1, "unexpected operator");
            }
            int inner = -1;
            if (!binary(kSignPriority + 1, inner)) return false;
            // A plus sign leaves no node behind.
            if (t.op->code == '+') {
                node = inner;
                return true;
            }
            ExpressionNode n;
            n.kind = ExpressionNode::Kind::negate;
            n.children = {inner};
            // A negated number becomes a number at once, so that combine() sees x * -2 as a
            // variable times a constant. -x stays a negate node, which combine() does not count as
            // linear.
            node = out_.nodes[static_cast<size_t>(inner)].kind == ExpressionNode::Kind::number
                       ? fold(n)
                       : add(n);
            return true;
        }
        if (!primary(node)) return false;
        // After an operand only an operator, a closing parenthesis, a comma, ?, : or the end.
        switch (token_.kind) {
            case Token::Kind::number:
            case Token::Kind::name:
            case Token::Kind::open:
            case Token::Kind::text:
            case Token::Kind::bad:
                // There is no implied multiplication: 2x and 2(x) end here.
                return unexpected(token_);
            default:
                return true;
        }
    }

    bool primary(int& node) {
        const Token t = token_;
        switch (t.kind) {
            case Token::Kind::number: {
                ExpressionNode n;
                n.value = t.value;
                node = add(n);
                next();
                return true;
            }
            case Token::Kind::open: {
                next();
                // Lowered again only after the closing parenthesis is found. An error leaves it
                // raised, which is how unexpected() tells a missing parenthesis from a formula
                // that merely stops.
                ++depth_;
                if (!assignment(node)) return false;
                if (token_.kind != Token::Kind::close) return unexpected(token_);
                --depth_;
                next();
                return true;
            }
            case Token::Kind::name:
                return name(node);
            default:
                return unexpected(t);
        }
    }

    bool name(int& node) {
        const Token t = token_;
        const std::string text = nameOf(t);
        ExpressionNode n;
        if (text == "x" || text == "y") {
            n.kind = text == "x" ? ExpressionNode::Kind::x : ExpressionNode::Kind::y;
            node = add(n);
            next();
            return true;
        }
        if (isConstant(t)) {
            // pi and _pi differ after the twelfth decimal; e and _e are the same value.
            n.value = text == "pi" ? M_PI : text == "_pi" ? kShortPi : M_E;
            node = add(n);
            next();
            return true;
        }
        const int function = functionOf(t);
        if (function < 0) return fail(t.start, "unknown name or character");
        next();
        // A function's name without its parenthesis is treated like an unknown name and reported
        // at its start.
        if (token_.kind != Token::Kind::open) return fail(t.start, "unknown name or character");
        next();
        ++depth_;
        n.kind = ExpressionNode::Kind::call;
        n.function = function;
        // Empty parentheses go on to the count below, so sin() is refused for too few arguments
        // and not for a stray parenthesis.
        if (token_.kind != Token::Kind::close) {
            for (;;) {
                int argument = -1;
                if (!assignment(argument)) return false;
                n.children.push_back(argument);
                if (token_.kind != Token::Kind::comma) break;
                next();
            }
        }
        if (token_.kind != Token::Kind::close) return unexpected(token_);
        const int wanted = kFunctions[function].arguments;
        const auto given = static_cast<int>(n.children.size());
        if (wanted >= 0 && given > wanted) return fail(token_.start, "too many arguments");
        // A variadic function needs at least one argument: evaluate() starts min and max from the
        // first value and divides by the count for avg.
        if (given < (wanted < 0 ? 1 : wanted)) {
            return fail(token_.start + (wanted < 0 ? 1 : 0), "too few arguments");
        }
        --depth_;
        next();
        // A call with constant arguments is computed once, while reading, and not again at each
        // point.
        const bool constant = std::all_of(n.children.begin(), n.children.end(), [&](int child) {
            return out_.nodes[static_cast<size_t>(child)].kind == ExpressionNode::Kind::number;
        });
        node = constant ? fold(n) : add(n);
        return true;
    }

    const std::string& text_;
    Expression& out_;
    Failure* failure_ = nullptr;
    // The current token, not yet used; position_ is the index just past it.
    Token token_;
    size_t position_ = 0;
    // Open parentheses, including those of function calls, for the wording of an error. nesting_
    // counts the active assignment() calls and enforces the limit.
    int depth_ = 0;
    int nesting_ = 0;
    // Never lowered again: once one node was too deep, the formula is refused.
    bool tooDeep_ = false;
    std::vector<int> depths_;  // of each node: its own level and the longest path below it
};

// Walks the tree from nodes[index] downwards, children from left to right. The order is part of
// the result, because an assignment changes v for what comes after it: (x = 2) + x is 4 whatever x
// was.
double evaluate(const std::vector<ExpressionNode>& nodes, int index, Variables& v) {
    const ExpressionNode& n = nodes[static_cast<size_t>(index)];
    const auto child = [&](size_t i) { return evaluate(nodes, n.children[i], v); };
    switch (n.kind) {
        case ExpressionNode::Kind::number:
            return n.value;
        case ExpressionNode::Kind::x:
            return v.x;
        case ExpressionNode::Kind::y:
            return v.y;
        case ExpressionNode::Kind::assignX:
            return v.x = child(0);
        case ExpressionNode::Kind::assignY:
            return v.y = child(0);
        case ExpressionNode::Kind::linear:
            return (n.op == 'x' ? v.x : v.y) * n.value + n.offset;
        case ExpressionNode::Kind::negate:
            return -child(0);
        case ExpressionNode::Kind::choice:
            // Only the chosen branch is evaluated, so an assignment in the other one does not
            // happen. A NaN condition differs from 0 and takes the first branch.
            return child(0) != 0.0 ? child(1) : child(2);
        case ExpressionNode::Kind::binary: {
            // Both sides are evaluated before the operator is looked at, so || and && do not stop
            // early and an assignment on their right side takes effect in any case.
            const double a = child(0);
            const double b = child(1);
            switch (n.op) {
                case '|':
                    return (a != 0.0 || b != 0.0) ? 1.0 : 0.0;
                case '&':
                    return (a != 0.0 && b != 0.0) ? 1.0 : 0.0;
                case 'l':
                    return a <= b ? 1.0 : 0.0;
                case 'g':
                    return a >= b ? 1.0 : 0.0;
                case 'n':
                    return a != b ? 1.0 : 0.0;
                case 'e':
                    return a == b ? 1.0 : 0.0;
                case '<':
                    return a < b ? 1.0 : 0.0;
                case '>':
                    return a > b ? 1.0 : 0.0;
                case '+':
                    return a + b;
                case '-':
                    return a - b;
                case '*':
                    return a * b;
                case '/':
                    return a / b;
                default:
                    // The power, with the exponent combine() may have stored for multiplying out;
                    // 0 here means std::pow.
                    if (n.value == 2.0) return a * a;
                    if (n.value == 3.0) return a * a * a;
                    if (n.value == 4.0) return a * a * a * a;
                    return std::pow(a, b);
            }
        }
        case ExpressionNode::Kind::call: {
            const Function& f = kFunctions[n.function];
            if (f.one != nullptr) return f.one(child(0));
            if (f.two != nullptr) {
                // A statement of its own fixes the order: C++ does not say which argument of a
                // call is evaluated first, and the first may assign to x or y.
                const double a = child(0);
                return f.two(a, child(1));
            }
            // Up to 64 values fit on the stack and need no allocation at each point; longer lists
            // go to the vector.
            double values[64];
            std::vector<double> many;
            double* args = values;
            if (n.children.size() > 64) {
                many.resize(n.children.size());
                args = many.data();
            }
            for (size_t i = 0; i < n.children.size(); ++i) args[i] = child(i);
            const size_t count = n.children.size();
            const std::string name = f.name;
            if (name == "sum") return sumOf(args, count);
            if (name == "avg") return sumOf(args, count) / static_cast<double>(count);
            // name() has made sure there is a first argument.
            double result = args[0];
            for (size_t i = 1; i < count; ++i) {
                result = name == "min" ? std::min(result, args[i]) : std::max(result, args[i]);
            }
            return result;
        }
    }
    return 0.0;
}
}  // namespace

namespace {
// What to say about an unknown name at `at`, as the native reader says it, with this reader's
// functions and constants.
std::string describeUnknownName(const std::string& text, size_t at) {
    // The names are sorted here because kFunctions is ordered by kind of function. The leading ::
    // is needed to reach the global function of the same name, which this one hides.
    std::vector<std::string> functions;
    for (const Function& f : kFunctions) functions.push_back(f.name);
    std::sort(functions.begin(), functions.end());
    return ::describeUnknownName(text, at, functions, {"_e", "_pi", "e", "pi"});
}
}  // namespace

bool parseExpression(const std::string& text, Expression& expression, FormulaError& error) {
    expression = Expression{};
    // Python's and Fortran's power.
    const size_t power = text.find("**");
    // Caught before reading, since the reader would call the second * an unexpected operator. x**2
    // is reported at position 2, the first star.
    if (power != std::string::npos) {
        error = {power + 1, "** is no operator here: write ^ for a power (x^2)"};
        return false;
    }
    if (text.size() >= kLongestFormula) {
        error = {1, "the formula is too long"};
        return false;
    }
    // Also true for a text with no characters at all, which gets the same message.
    if (std::all_of(text.begin(), text.end(), isBlank)) {
        error = {1, "the formula is empty"};
        return false;
    }
    Reader reader(text, expression);
    Failure failure{0, ""};
    if (!reader.read(failure)) {
        // Turns the index into a position counted from 1, at most one past the end. On failure
        // expression may hold some nodes, but its root is still -1, so it must not be evaluated.
        error = {std::min(failure.index, text.size()) + 1, failure.reason};
        // The reason is recognised by its wording, so this literal must stay equal to the ones in
        // Reader. Unknown characters carry the same reason and come through here too.
        if (error.reason == "unknown name or character" && failure.index < text.size()) {
            error.reason = describeUnknownName(text, failure.index);
        }
        return false;
    }
    return true;
}

// Needs an expression that parseExpression() accepted: the root of an empty one is -1, which is no
// valid index. The variables are local to the call and the tree is only read, so one evaluation
// leaves nothing behind for the next.
double evaluateExpression(const Expression& expression, double x, double y) {
    Variables v{x, y};
    return evaluate(expression.nodes, expression.root, v);
}
