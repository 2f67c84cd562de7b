// Numbers as the machine-readable reports write them.
#include "report/number_text.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "core/decimal_digits.hpp"

namespace test_runner {

// Turns doubles into decimal text and durations into seconds. Both text forms of a duration start
// from the double that seconds_of returns; seconds_text then takes the shortest digits, and
// append_fixed_seconds a fixed number of decimals.
std::string shortest_decimal_text(double value) {
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    return positional_text(shortest_digits(value));
}

double seconds_of(Duration duration) {
    constexpr std::int64_t NANOS_PER_SECOND = 1'000'000'000;
    const std::int64_t count = duration.count();
    // Both integer parts convert to double exactly, while a whole count above 2^53 might not.
    // 1'500'000'000 ns gives 1 + 0.5. The remainder takes the sign of the count, so -1.5 s gives
    // -1 + -0.5.
    return static_cast<double>(count / NANOS_PER_SECOND) +  // NOLINT(bugprone-integer-division)
           static_cast<double>(count % NANOS_PER_SECOND) / 1e9;
}

std::string seconds_text(Duration duration) {
    return shortest_decimal_text(seconds_of(duration));
}

void append_fixed_seconds(std::string& out, Duration duration, int decimals) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds_of(duration),
                                         std::chars_format::fixed, decimals);
    // Any int64 nanosecond count fits in 64 characters.
    if (ec == std::errc())
        out.append(buf, end);
}

}  // namespace test_runner
