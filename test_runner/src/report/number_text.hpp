// Numbers as the machine-readable reports write them.
#pragma once

#include <string>

#include "core/test_result.hpp"

namespace test_runner {

// The shortest decimal digits that read back as the same double, in positional
// notation: no exponent, no trailing zeros, no decimal point when the value is
// whole (0 -> "0", 0.0125 -> "0.0125", 1e21 -> "1000000000000000000000").
// Infinities and NaN, which no duration produces, come out as "inf", "-inf" and
// "nan".
std::string shortest_decimal_text(double value);

// A duration in seconds: whole seconds plus nanoseconds over 10^9, so that the
// decimals come from the same double whatever the size of the duration.
double seconds_of(Duration duration);

// seconds_of written by shortest_decimal_text: 12.5 ms -> "0.0125".
std::string seconds_text(Duration duration);

// seconds_of with a fixed number of decimals, correctly rounded and whatever
// the locale, appended to out: 12.5 ms with 3 -> "0.013", 1 s -> "1.000".
void append_fixed_seconds(std::string& out, Duration duration, int decimals);

}  // namespace test_runner
