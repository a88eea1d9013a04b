// Decimal numbers from outside text (arguments, data files), read as the nearest double, and
// written back in their shortest form.
#pragma once

#include <string>
#include <string_view>

enum class DecimalResult {
    ok,          // the whole text is one number; `value` holds it
    notANumber,  // empty, malformed, or text after the number
    outOfRange,  // finite but too large for a double
};

// Reads the whole text as a decimal number with an optional sign ('+' too) and exponent,
// correctly rounded to the nearest double. A number too small for a double becomes a zero of its
// sign, as rounding to nearest gives; one too large is out of range. "nan", "inf" and "infinity"
// (any case) are read too: the caller decides whether it takes them. Hexadecimal is not a
// decimal number.
DecimalResult readDecimal(std::string_view text, double& value);

// The shortest decimal that reads back as the same double ("5", "-355", "110.00000000000001").
std::string shortestText(double value);
