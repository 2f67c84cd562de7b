// Numbers as the machine-readable reports write them.
#include "report/number_text.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace test_runner {

std::string shortest_decimal_text(double value) {
    // Without a precision, to_chars picks the shortest digits that round-trip;
    // the scientific form hands them over with a plain exponent to place the
    // decimal point by.
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec != std::errc{})
        std::abort();  // 64 bytes hold any double
    const std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    if (!std::isfinite(value))
        return std::string(sci);

    std::string out;
    std::size_t i = 0;
    if (sci[i] == '-') {
        out += '-';
        ++i;
    }
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    for (; i < e_pos; ++i) {
        if (sci[i] != '.')
            digits += sci[i];
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    if (digits == "0")
        return out + "0";

    // Digits before the decimal point: 1.25e-2 has -1, 1.25e+2 has 3.
    const long before = static_cast<long>(exponent) + 1;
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

double seconds_of(Duration duration) {
    constexpr std::int64_t NANOS_PER_SECOND = 1'000'000'000;
    const std::int64_t count = duration.count();
    return static_cast<double>(count / NANOS_PER_SECOND) +  // NOLINT(bugprone-integer-division)
           static_cast<double>(count % NANOS_PER_SECOND) / 1e9;
}

std::string seconds_text(Duration duration) {
    return shortest_decimal_text(seconds_of(duration));
}

}  // namespace test_runner
