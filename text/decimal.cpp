// Decimal numbers through std::from_chars, which rounds correctly but calls an underflow out of
// range: that case is told apart from overflow by the number's decimal exponent.
#include "text/decimal.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "text/float_text.h"

namespace {
// The power of ten of the number's first nonzero digit, for a text that from_chars has already
// read in full as a finite decimal: digits, an optional point, an optional exponent.
long long leadingExponent(std::string_view number) {
    size_t mantissaEnd = number.find_first_of("eE");
    if (mantissaEnd == std::string_view::npos) mantissaEnd = number.size();
    const std::string_view mantissa = number.substr(0, mantissaEnd);
    const size_t point = mantissa.find('.');
    const auto wholeDigits =
        static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
    long long leading = 0;
    long long index = 0;  // among the digits only
    for (const char c : mantissa) {
        if (c == '.') continue;
        if (c != '0') {
            leading = wholeDigits - 1 - index;
            break;
        }
        ++index;
    }
    long long exponent = 0;
    if (mantissaEnd < number.size()) {
        const char* begin = number.data() + mantissaEnd + 1;
        const char* end = number.data() + number.size();
        const bool negative = begin != end && *begin == '-';
        if (begin != end && (*begin == '+' || *begin == '-')) ++begin;
        // An exponent beyond the range of long long is far beyond either limit anyway.
        if (std::from_chars(begin, end, exponent).ec != std::errc()) exponent = 1000000;
        if (negative) exponent = -exponent;
    }
    return leading + exponent;
}
}  // namespace

DecimalResult readDecimal(std::string_view text, double& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars knows no leading plus; a sign-less number is what follows it.
    bool negative = false;
    if (begin != end && *begin == '+' && begin + 1 != end && *(begin + 1) != '-' &&
        *(begin + 1) != '+') {
        ++begin;
    } else if (begin != end && *begin == '-') {
        negative = true;
    }
    double read = 0.0;
    const auto [rest, code] = readDouble(begin, end, read);
    if (rest != end || text.empty()) return DecimalResult::notANumber;
    if (code == std::errc::result_out_of_range) {
        const std::string_view digits(begin + (negative ? 1 : 0),
                                      static_cast<size_t>(end - begin - (negative ? 1 : 0)));
        if (leadingExponent(digits) >= 0) return DecimalResult::outOfRange;
        value = negative ? -0.0 : 0.0;
        return DecimalResult::ok;
    }
    if (code != std::errc()) return DecimalResult::notANumber;
    value = read;
    return DecimalResult::ok;
}

std::string shortestText(double value) {
    return shortestDecimal(value);
}
