// The shortest decimal digits of a floating-point value, and the two layouts
// that the runner writes them in.
#pragma once

#include <string>

namespace test_runner {

// The fewest significant decimal digits that read back as the same value, and
// where the decimal point goes: 0.0125 has the digits "125" and the exponent -2
// (1.25e-2). Zero has the digits "0" and the exponent 0.
struct DecimalDigits {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros, except a lone "0"
    int exponent = 0;    // power of ten of the first digit
};

// Finite values only. A float gives the digits that read back as that float
// (0.1f -> "1", -1), not those of the double it widens to.
DecimalDigits shortest_digits(float value);
DecimalDigits shortest_digits(double value);
DecimalDigits shortest_digits(long double value);

// No exponent, and no decimal point when the value is whole: "0.0125", "1000",
// "-0".
std::string positional_text(const DecimalDigits& number);

// One digit before the point, then an exponent with its sign and without
// leading zeros: "1.25e-2", "1e+300".
std::string scientific_text(const DecimalDigits& number);

}  // namespace test_runner
