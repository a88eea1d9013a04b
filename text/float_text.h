// Doubles to and from their shortest round-trip decimal text, through std::to_chars and
// std::from_chars where the standard library has them for doubles, and through printf and
// strtod (with the same results) where it does not, as in the web build's library.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

// The shortest decimal that reads back as the same double, fixed or scientific, whichever is
// shorter (fixed on a tie), exactly as std::to_chars(first, last, value) writes it.
std::string shortestDecimal(double value);

// The double nearest to `value` written with `digits` significant digits: the text of
// std::to_chars(first, last, value, std::chars_format::general, digits) read back.
double roundedToDigits(double value, int digits);

// As std::from_chars(first, last, value, std::chars_format::general): no leading blank or plus,
// "inf", "infinity" and "nan" in any case; `rest` is where reading stopped. result_out_of_range
// when the number lies beyond the doubles, on either side.
struct DoubleRead {
    const char* rest;
    std::errc code;
};
DoubleRead readDouble(const char* first, const char* last, double& value);

// The printf and strtod forms, compiled everywhere so that a test can hold them to the others.
std::string shortestDecimalPortable(double value);
double roundedToDigitsPortable(double value, int digits);
DoubleRead readDoublePortable(const char* first, const char* last, double& value);
