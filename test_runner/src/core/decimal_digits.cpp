// Shortest round-trip digits, from the standard library's to_chars.
#include "core/decimal_digits.hpp"

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace test_runner {

namespace {

template <class Float>
DecimalDigits digits_of(Float value) {
    // Without a precision, to_chars picks the shortest digits that round-trip;
    // the scientific form hands them over with a plain exponent. 64 bytes hold
    // any of them: 21 digits and a 4-digit exponent for a long double.
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec != std::errc{})
        std::abort();
    const std::string_view sci(buf, static_cast<std::size_t>(end - buf));

    DecimalDigits number;
    std::size_t i = 0;
    if (sci[i] == '-') {
        number.negative = true;
        ++i;
    }
    const std::size_t e_pos = sci.find('e');
    for (; i < e_pos; ++i) {
        if (sci[i] != '.')
            number.digits += sci[i];
    }
    while (number.digits.size() > 1 && number.digits.back() == '0')
        number.digits.pop_back();
    if (number.digits != "0") {
        const std::size_t from = e_pos + (sci[e_pos + 1] == '+' ? 2 : 1);
        std::from_chars(sci.data() + from, sci.data() + sci.size(), number.exponent);
    }
    return number;
}

}  // namespace

DecimalDigits shortest_digits(float value) {
    return digits_of(value);
}

DecimalDigits shortest_digits(double value) {
    return digits_of(value);
}

DecimalDigits shortest_digits(long double value) {
    return digits_of(value);
}

std::string positional_text(const DecimalDigits& number) {
    std::string out = number.negative ? "-" : "";
    const std::string& digits = number.digits;
    // Digits before the decimal point: 1.25e-2 has -1, 1.25e+2 has 3.
    const long before = static_cast<long>(number.exponent) + 1;
    const long count = static_cast<long>(digits.size());
    if (before <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-before), '0');
        out += digits;
    } else if (before >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(before - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(before));
        out += '.';
        out.append(digits, static_cast<std::size_t>(before));
    }
    return out;
}

std::string scientific_text(const DecimalDigits& number) {
    std::string out = number.negative ? "-" : "";
    out += number.digits[0];
    if (number.digits.size() > 1) {
        out += '.';
        out.append(number.digits, 1);
    }
    out += number.exponent < 0 ? "e-" : "e+";
    out += std::to_string(number.exponent < 0 ? -number.exponent : number.exponent);
    return out;
}

}  // namespace test_runner
