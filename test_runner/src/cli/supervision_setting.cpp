// Whether a run is supervised, and how long a test may run.
#include "cli/supervision_setting.hpp"

#include <cstdint>

namespace test_runner {

namespace {

// Reads the supervision switch and the time limit from the environment. read_supervision checks
// the switch, then hands the timeout text to parse_time_limit, which works on digits alone and
// builds both an exact duration and a tidied text for messages. No floating point is involved.
bool all_digits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A limit of 10^9 seconds (31 years) is as good as none, and keeps the
// nanoseconds far from overflowing.
constexpr std::uint64_t MAX_SECONDS = 1'000'000'000;

}  // namespace

std::optional<TimeLimit> parse_time_limit(std::string_view text) {
    const std::size_t point = text.find('.');
    // Without a point, find gives npos and substr takes the whole text.
    std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // all_digits accepts an empty text, so the whole part needs its own emptiness check: ".5" is
    // refused.
    if (whole.empty() || !all_digits(whole) || !all_digits(fraction))
        return std::nullopt;
    // Tells "5." (refused) from "5" (accepted), as both leave the fraction empty.
    if (point != std::string_view::npos && fraction.empty())
        return std::nullopt;
    // Stops at one digit, so "0.5" keeps its zero.
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);

    std::uint64_t seconds = 0;
    bool clamped = false;
    for (const char c : whole) {
        seconds = seconds * 10 + static_cast<std::uint64_t>(c - '0');
        // Leaving the loop here keeps an arbitrarily long number from overflowing.
        if (seconds >= MAX_SECONDS) {
            clamped = true;
            break;
        }
    }
    std::uint64_t nanos = 0;
    // The weight of the first fraction digit in nanoseconds: "25" gives 200,000,000 + 50,000,000.
    std::uint64_t scale = 100'000'000;
    for (const char c : fraction.substr(0, 9)) {
        nanos += static_cast<std::uint64_t>(c - '0') * scale;
        scale /= 10;
    }
    // Trailing zeros are gone, so a longer fraction surely has a non-zero digit beyond the ninth.
    if (fraction.size() > 9)
        ++nanos;  // digits below a nanosecond: round up
    if (clamped) {
        seconds = MAX_SECONDS;
        nanos = 0;
    }
    if (seconds == 0 && nanos == 0)
        return std::nullopt;

    TimeLimit limit;
    limit.duration = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos);
    limit.text = std::string(whole);
    if (!fraction.empty()) {
        limit.text += '.';
        limit.text += fraction;
    }
    return limit;
}

std::variant<Supervision, SettingError> read_supervision(const Environment& env) {
    Supervision supervision;
    if (const auto value = env.get(SUPERVISE_SETTING)) {
        if (*value != "0" && *value != "1") {
            return SettingError{std::string(SUPERVISE_SETTING) + " must be 0 or 1 (was `" + *value +
                                "`)"};
        }
        supervision.on = *value == "1";
    }
    if (const auto value = env.get(TIMEOUT_SETTING)) {
        supervision.time_limit = parse_time_limit(*value);
        if (!supervision.time_limit) {
            return SettingError{std::string(TIMEOUT_SETTING) +
                                " must be a number of seconds > 0 (was `" + *value + "`)"};
        }
        // Runs after the switch is read, so a timeout overrides "0".
        supervision.on = true;
    }
    return supervision;
}

}  // namespace test_runner
