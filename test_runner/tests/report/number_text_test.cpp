// Shortest positional decimals and durations in seconds.
#include "report/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace test_runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(ShortestDecimalText, WritesPositionalShortestDigits) {
    struct Case {
        double value;
        std::string expected;
    };
    // No value is written with an exponent, however long the text gets. The smallest normal
    // double, 2.2250738585072014e-308, needs 307 zeros after the point before its digits, and the
    // largest, 1.7976931348623157e308, needs 292 zeros after its 17 digits. Negative zero keeps
    // its sign, and 0.1 + 0.2 needs 17 digits because fewer would read back as another double.
    const std::vector<Case> cases = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {10.0, "10"},
        {100.0, "100"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.0125, "0.0125"},
        {0.0042017, "0.0042017"},
        {1e-9, "0.000000001"},
        {1.5e-7, "0.00000015"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.789, "123456.789"},
        {3600.000000001, "3600.000000001"},
        {9007199254740992.0, "9007199254740992"},
        {1e15, "1000000000000000"},
        {1e16, "10000000000000000"},
        {1e21, "1000000000000000000000"},
        {1e22, "10000000000000000000000"},
        {1.25e23, "125000000000000000000000"},
        {1.2345e-5, "0.000012345"},
        {std::numeric_limits<double>::min(), "0." + std::string(307, '0') + "22250738585072014"},
        {std::numeric_limits<double>::denorm_min(), "0." + std::string(323, '0') + "5"},
        {std::numeric_limits<double>::max(), "17976931348623157" + std::string(292, '0')},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortest_decimal_text(c.value), c.expected) << c.expected;
    }
}

// The fewest significant digits with which printf's rounding reads back as the
// same double: an oracle independent of to_chars.
int fewest_round_trip_digits(double value) {
    // Tries the shortest form first, so the first match is the minimum. Seventeen significant
    // digits are enough for any finite double. The e format counts only the digits after the
    // point, hence precision - 1.
    for (int precision = 1; precision <= 17; ++precision) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
        if (std::strtod(buf, nullptr) == value)
            return precision;
    }
    return 17;
}

int significant_digits(const std::string& text) {
    std::string digits;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9')
            digits += ch;
    }
    // Zeros at either end only place the point and are not counted: 0.0125 gives 00125, then 125,
    // so 3, and 100 gives 1. Zero itself counts as one digit, which agrees with
    // fewest_round_trip_digits.
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 1;
    const auto last = digits.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

// Positional form: optional minus, digits with no leading zero (except a
// lone "0" before the point), an optional point followed by digits ending in
// a non-zero digit.
bool is_positional(const std::string& text) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t point = text.find('.');
    // Without a point, the npos length takes the rest of the text. For -1.5, i is 1 and point is
    // 2, so the whole part is the single character 1.
    const std::string whole = text.substr(i, point == std::string::npos ? point : point - i);
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (whole.size() > 1 && whole[0] == '0')
        return false;
    if (point == std::string::npos)
        return true;
    const std::string fraction = text.substr(point + 1);
    return !fraction.empty() && fraction.find_first_not_of("0123456789") == std::string::npos &&
           fraction.back() != '0';
}

TEST(ShortestDecimalText, RandomValuesReadBackExactlyWithFewestDigits) {
    // The fixed seed gives the same sequence on each run, so a failing value can be reproduced.
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> seconds_like(0.0, 100.0);
    for (int n = 0; n < 20000; ++n) {
        // Alternate between any finite bit pattern and realistic durations.
        double value = n % 2 == 0 ? std::bit_cast<double>(random()) : seconds_like(random);
        // Random bits can form an infinity or a NaN, whose text has no digits and would fail
        // is_positional.
        if (!std::isfinite(value))
            continue;
        const std::string text = shortest_decimal_text(value);
        ASSERT_TRUE(is_positional(text)) << text;
        double back = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(ec, std::errc{}) << text;
        // from_chars stops at the first character it cannot use, so reaching the end shows that
        // the whole text is one number.
        ASSERT_EQ(end, text.data() + text.size()) << text;
        // Comparing bits instead of values also tells 0 from -0, which compare equal as doubles.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
        ASSERT_EQ(significant_digits(text), fewest_round_trip_digits(value)) << text;
    }
}

TEST(SecondsText, WholeSecondsPlusNanoseconds) {
    struct Case {
        nanoseconds duration;
        std::string expected;
    };
    // The seconds pass through a double, so very long durations lose their last digits:
    // nanoseconds::max() is 9223372036.854775807 s, but doubles of that size lie about two
    // microseconds apart, and the shortest text for the nearest one is 9223372036.854776.
    const std::vector<Case> cases = {
        {nanoseconds(0), "0"},
        {nanoseconds(1), "0.000000001"},
        {seconds(1), "1"},
        {milliseconds(1000), "1"},
        {nanoseconds(12'500'000), "0.0125"},
        {nanoseconds(4'201'700), "0.0042017"},
        {milliseconds(1500), "1.5"},
        {seconds(3600) + nanoseconds(1), "3600.000000001"},
        {seconds(60), "60"},
        {nanoseconds(999'999'999), "0.999999999"},
        {nanoseconds::max(), "9223372036.854776"},
        {nanoseconds(-1), "-0.000000001"},
        {nanoseconds::min(), "-9223372036.854776"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seconds_text(c.duration), c.expected) << c.duration.count();
    }
}

// Fixed decimals, correctly rounded from the double of the seconds.
TEST(AppendFixedSeconds, RoundsToTheDecimalsGiven) {
    struct Case {
        nanoseconds duration;
        int decimals;
        std::string expected;
    };
    // Just below half a millisecond rounds to 0.000 and just above it to 0.001. Rounding can carry
    // into the whole seconds, as 3600.9996 becomes 3601.000. Trailing zeros are kept, unlike in
    // seconds_text, so 4,201,700 ns with nine decimals reads 0.004201700.
    const std::vector<Case> cases = {
        {nanoseconds(0), 3, "0.000"},
        {nanoseconds(499'999), 3, "0.000"},
        {nanoseconds(500'001), 3, "0.001"},
        {nanoseconds(12'345'678), 3, "0.012"},
        {milliseconds(1500), 3, "1.500"},
        {seconds(3600) + nanoseconds(999'600'000), 3, "3601.000"},
        {nanoseconds(12'500'000), 2, "0.01"},
        {nanoseconds(4'201'700), 9, "0.004201700"},
    };
    for (const auto& c : cases) {
        // The text already in the string must survive, since the function appends to it.
        std::string text = "time=";
        append_fixed_seconds(text, c.duration, c.decimals);
        EXPECT_EQ(text, "time=" + c.expected) << c.duration.count() << " " << c.decimals;
    }
}

}  // namespace
}  // namespace test_runner
