// Ticks as integers times a power of ten, N * 10^E, so that their texts are written exactly from
// the integers and never from the rounded doubles.
#include "ticks/ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {
// 10^e as the correctly rounded double (for the exponents that matter, an exact one).
double powerOfTen(int e) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", e);
    return std::strtod(text, nullptr);
}

// N * 10^E as the nearest double: a division for negative E keeps 0.1 exactly 0.1.
double valueOf(int64_t n, int e) {
    const auto m = static_cast<double>(n);
    return e >= 0 ? m * powerOfTen(e) : m / powerOfTen(-e);
}

std::string trimmedFraction(std::string digits, int e) {
    // digits * 10^e with e < 0: put the point in, then drop trailing zeros of the fraction.
    const auto point = static_cast<size_t>(-e);
    if (digits.size() <= point) digits.insert(0, point + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - point);
    std::string fraction = digits.substr(digits.size() - point);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fraction.empty() ? whole : whole + "." + fraction;
}

std::string plainText(int64_t n, int e) {
    if (n == 0) return "0";
    const bool negative = n < 0;
    std::string digits = std::to_string(negative ? -n : n);
    std::string text =
        e >= 0 ? digits + std::string(static_cast<size_t>(e), '0') : trimmedFraction(digits, e);
    return negative ? "-" + text : text;
}

std::string scientificText(int64_t n, int e) {
    if (n == 0) return "0";
    const bool negative = n < 0;
    std::string digits = std::to_string(negative ? -n : n);
    const int exponent = e + static_cast<int>(digits.size()) - 1;
    std::string mantissa = digits.substr(0, 1);
    std::string rest = digits.substr(1);
    while (!rest.empty() && rest.back() == '0') rest.pop_back();
    if (!rest.empty()) mantissa += "." + rest;
    return (negative ? "-" : "") + mantissa + "e" + std::to_string(exponent);
}

// The shortest text that reads back as the double.
std::string shortestText(double v) {
    if (v == 0.0) return "0";
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
}

bool useScientific(double largest) {
    return largest >= 1e5 || (largest > 0.0 && largest < 1e-3);
}

std::vector<Tick> singleTick(double v) {
    const double magnitude = std::fabs(v);
    if (!useScientific(magnitude)) return {{v, shortestText(v)}};
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific).ptr;
    std::string text(buffer, end);
    // "1e+06" reads as 1e6; drop the plus and leading zeros of the exponent.
    const size_t mark = text.find('e');
    std::string exponent = text.substr(mark + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, exponent[0] == '-' || exponent[0] == '+' ? 1 : 0);
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return {{v, text.substr(0, mark) + "e" + (negative ? "-" : "") + exponent}};
}
}  // namespace

void widenFlatRange(double& low, double& high) {
    if (low > high) std::swap(low, high);
    if (low != high) return;
    const double v = low;
    if (v == 0.0) {
        low = -1.0;
        high = 1.0;
        return;
    }
    low = v - std::fabs(v) / 10.0;
    high = v + std::fabs(v) / 10.0;
}

std::vector<Tick> chooseTicks(double low, double high, int most) {
    if (!std::isfinite(low) || !std::isfinite(high)) return {};
    if (low > high) std::swap(low, high);
    most = std::max(most, 2);
    const double span = high / 2.0 - low / 2.0;  // half the width, which cannot overflow
    const double magnitude = std::max(std::fabs(low), std::fabs(high));
    // Too narrow for distinct round values at double precision: one tick.
    if (span == 0.0 || span < magnitude * 1e-13) return singleTick(low / 2.0 + high / 2.0);

    // Steps mantissa * 10^e, from below the width / most upward; the first that fits wins.
    struct Mantissa {
        int64_t digits;
        int shift;  // 2.5 is 25 * 10^-1
    };
    constexpr Mantissa kMantissas[] = {{1, 0}, {2, 0}, {25, -1}, {5, 0}};
    int e = static_cast<int>(std::floor(std::log10(2.0 * span / most))) - 1;
    for (int tries = 0; tries < 12; ++tries, ++e) {
        for (const Mantissa& m : kMantissas) {
            const int stepExponent = e + m.shift;
            // Ticks are k * digits * 10^stepExponent for whole k between the ends.
            const double step = valueOf(m.digits, stepExponent);
            if (!(step > 0.0) || !std::isfinite(step)) continue;
            // A little slack lets an end that is itself a multiple count despite the rounding of
            // the quotient; such a tick is then put exactly on the end.
            const double first = std::ceil(low / step - 1e-9);
            const double last = std::floor(high / step + 1e-9);
            if (!(last - first + 1.0 <= most)) continue;
            if (std::fabs(first) > 1e15 || std::fabs(last) > 1e15)
                return singleTick(low / 2.0 + high / 2.0);
            std::vector<Tick> ticks;
            std::vector<int64_t> multiples;
            double largest = 0.0;
            for (auto k = static_cast<int64_t>(first); k <= static_cast<int64_t>(last); ++k) {
                const int64_t n = k * m.digits;
                const double v = std::clamp(valueOf(n, stepExponent), low, high);
                ticks.push_back({v, {}});
                multiples.push_back(n);
                largest = std::max(largest, std::fabs(v));
            }
            // Powers of ten only where they are shorter than the plain digits.
            size_t plainLength = 0, scientificLength = 0;
            for (int64_t n : multiples) {
                plainLength = std::max(plainLength, plainText(n, stepExponent).size());
                scientificLength =
                    std::max(scientificLength, scientificText(n, stepExponent).size());
            }
            const bool scientific = useScientific(largest) && scientificLength < plainLength;
            for (size_t i = 0; i < ticks.size(); ++i) {
                ticks[i].text = scientific ? scientificText(multiples[i], stepExponent)
                                           : plainText(multiples[i], stepExponent);
            }
            return ticks;
        }
    }
    return singleTick(low / 2.0 + high / 2.0);
}
