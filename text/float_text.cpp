// Shortest round-trip decimals. The printf form tries 1 to 17 significant digits and keeps the
// first that reads back; it then lays the digits out as to_chars does.
#include "text/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Tests for a prefix, ignoring the case of the text but not of the word, which must be given in
// lower case. Text may follow the word; text that ends too early does not match.
bool sameLetters(const char* first, const char* last, const char* word) {
    for (; *word != '\0'; ++first, ++word) {
        if (first == last) return false;
        const char c =
            *first >= 'A' && *first <= 'Z' ? static_cast<char>(*first - 'A' + 'a') : *first;
        if (c != *word) return false;
    }
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNanChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
}  // namespace

std::string shortestDecimalPortable(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0.0) return std::signbit(value) ? "-0" : "0";
    char text[48];
    // Seventeen significant digits identify any finite double, so the last pass leaves a text that
    // reads back even if no shorter one did. Stopping at the first success also means the digits
    // carry no trailing zero.
    for (int digits = 1; digits <= 17; ++digits) {
        // %e puts one digit before the point, so the precision is one less than the digits wanted.
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    // text is [-]d[.ddd]e(+|-)xx
    const std::string all(text);
    const bool negative = all[0] == '-';
    const size_t e = all.find('e');
    std::string mantissa;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (all[i] != '.') mantissa += all[i];
    }
    const int exponent = std::atoi(all.c_str() + e + 1);
    const auto count = static_cast<int>(mantissa.size());

    // Both layouts are built without the sign, which would add the same length to each.
    std::string scientific = mantissa.substr(0, 1);
    if (count > 1) scientific += "." + mantissa.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    scientific += exponent < 0 ? "e-" : "e+";
    // The exponent has at least two digits, as printf writes it.
    if (magnitude < 10) scientific += "0";
    scientific += std::to_string(magnitude);

    std::string fixed;
    // No digit falls after the point. For 355 the exponent is 2 and the count 3, so no zeros are
    // added.
    if (exponent >= count - 1) {
        fixed = mantissa + std::string(static_cast<size_t>(exponent - (count - 1)), '0');
    } else if (exponent >= 0) {
        fixed = mantissa.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                mantissa.substr(static_cast<size_t>(exponent + 1));
    } else {
        // For 0.001 the exponent is -3, which puts two zeros between the point and the 1.
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    }
    // A tie goes to the fixed form: 0.001 stays, being as long as 1e-03, but 100000 gives way to
    // 1e+05.
    if (fixed.size() > scientific.size()) return negative ? "-" + scientific : scientific;
    if (exponent >= count - 1) {
        // A whole number in fixed form is written with all its digits, not padded with zeros.
        char whole[400];
        // For 2 to the 60th the shortest digits padded would read 1152921504606847000; this writes
        // 1152921504606846976. The sign comes from printf here, so none is put in front.
        std::snprintf(whole, sizeof whole, "%.0f", value);
        return whole;
    }
    return negative ? "-" + fixed : fixed;
}

double roundedToDigitsPortable(double value, int digits) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return std::strtod(text, nullptr);
}

// Scans the number itself to find where it ends, then leaves the rounding to strtod. The value is
// written only on success.
DoubleRead readDoublePortable(const char* first, const char* last, double& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    if (sameLetters(p, last, "inf")) {
        // "infinit" is not the long word, so only its first three letters are taken.
        p += sameLetters(p, last, "infinity") ? 8 : 3;
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return {p, std::errc()};
    }
    if (sameLetters(p, last, "nan")) {
        p += 3;
        // The parenthesis is taken only with its closing partner; otherwise reading ends right
        // after "nan".
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && isNanChar(*q)) ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        value = negative ? -std::nan("") : std::nan("");
        return {p, std::errc()};
    }
    const char* digitsStart = p;
    bool nonzero = false;
    int digits = 0;
    for (; p != last && isDigit(*p); ++p, ++digits) nonzero = nonzero || *p != '0';
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && isDigit(*p); ++p, ++digits) nonzero = nonzero || *p != '0';
    }
    // Digits on either side of the point count, so ".5" and "5." pass while "." fails. A failure
    // returns the very start, before any minus sign.
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        // Looks ahead without moving p, so that "1e+" is read as 1 and ends before the "e".
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && isDigit(*q)) {
            while (q != last && isDigit(*q)) ++q;
            p = q;
        }
    }
    // The copy ends where the scan did and is terminated, as strtod needs. It also keeps strtod
    // from reading "0x10" as hexadecimal, since it is handed just "0".
    const std::string text = std::string(negative ? "-" : "") + std::string(digitsStart, p);
    const double read = std::strtod(text.c_str(), nullptr);
    // A zero read from digits that were not all zero is an underflow, whereas "0e5" is a true
    // zero.
    if (std::isinf(read) || (read == 0.0 && nonzero)) return {p, std::errc::result_out_of_range};
    value = read;
    return {p, std::errc()};
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
std::string shortestDecimal(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

double roundedToDigits(double value, int digits) {
    char buffer[400];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    // from_chars leaves its target alone when the text is out of range, so the largest double
    // rounded to one digit, 2e+308, gives back the value itself.
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

DoubleRead readDouble(const char* first, const char* last, double& value) {
    // The general format takes numbers with or without an exponent, but no hexadecimal.
    const auto [rest, code] = std::from_chars(first, last, value, std::chars_format::general);
    return {rest, code};
}
#else
std::string shortestDecimal(double value) {
    return shortestDecimalPortable(value);
}

double roundedToDigits(double value, int digits) {
    return roundedToDigitsPortable(value, digits);
}

DoubleRead readDouble(const char* first, const char* last, double& value) {
    return readDoublePortable(first, last, value);
}
#endif
