// Whether a run is supervised, and how long a test may run: TEST_RUNNER_SUPERVISE
// and TEST_RUNNER_TIMEOUT.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/setting_error.hpp"
#include "core/environment.hpp"

namespace test_runner {

// "1": the tests run in a worker process that the program watches; "0" or unset:
// they run in the program itself.
inline constexpr std::string_view SUPERVISE_SETTING = "TEST_RUNNER_SUPERVISE";
// Seconds that a test may run before it fails; turns supervision on.
inline constexpr std::string_view TIMEOUT_SETTING = "TEST_RUNNER_TIMEOUT";

struct TimeLimit {
    std::chrono::nanoseconds duration{};
    // The number as failure texts show it: no leading zeros, no trailing zeros
    // after the point ("0.50" shows as "0.5", "010" as "10").
    std::string text;

    friend bool operator==(const TimeLimit&, const TimeLimit&) = default;
};

struct Supervision {
    bool on = false;
    // Only with supervision on.
    std::optional<TimeLimit> time_limit{};

    friend bool operator==(const Supervision&, const Supervision&) = default;
};

// TEST_RUNNER_SUPERVISE must be "0" or "1" when set; TEST_RUNNER_TIMEOUT, when
// set, a decimal number of seconds above zero (digits, optionally a point and
// more digits), and it implies supervision whatever TEST_RUNNER_SUPERVISE says.
// The first malformed one, in that order, is the error.
std::variant<Supervision, SettingError> read_supervision(const Environment& env);

// The time limit that a TEST_RUNNER_TIMEOUT value gives, or none when it is not
// a number of seconds above zero. A limit beyond 10^9 seconds is held as 10^9
// seconds (its text stays as given); a fraction finer than a nanosecond rounds
// up to one.
std::optional<TimeLimit> parse_time_limit(std::string_view text);

}  // namespace test_runner
