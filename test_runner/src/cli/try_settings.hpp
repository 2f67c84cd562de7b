// How often each test runs: TEST_RUNNER_RETRIES (more tries for a test that
// failed) and TEST_RUNNER_REPEAT (a test run many times in a row).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/setting_error.hpp"
#include "core/environment.hpp"

namespace test_runner {

// A count: how many more times a failed test runs before it counts as failed.
inline constexpr std::string_view RETRIES_SETTING = "TEST_RUNNER_RETRIES";
// A count, or "until-fail:" and a count: how many times each test runs in a row.
inline constexpr std::string_view REPEAT_SETTING = "TEST_RUNNER_REPEAT";

struct Repeat {
    // Runs of each test; 1 is a plain run.
    std::uint32_t count = 1;
    // The first failing run stops the whole run, as --fail-fast does.
    bool until_fail = false;

    friend bool operator==(const Repeat&, const Repeat&) = default;
};

struct TrySettings {
    // Tries after the first for a test that failed. Repeats leave no room for
    // them: a run of many that fails is what a repeat looks for, so with a
    // repeat count above 1 the retries are not used.
    std::uint32_t retries = 0;
    Repeat repeat{};

    // The most tries a test gets after failing, as the run loop uses it.
    std::uint32_t effective_retries() const { return repeat.count > 1 ? 0 : retries; }

    friend bool operator==(const TrySettings&, const TrySettings&) = default;
};

// A count: ASCII digits only (no sign, no spaces), at most 2^32 - 1.
std::optional<std::uint32_t> parse_count(std::string_view text);

// "{count}" (0 and 1 both mean one run) or "until-fail:{count}" with a count of
// at least 1.
std::optional<Repeat> parse_repeat(std::string_view text);

// Both settings, unset meaning 0 retries and one run; the first malformed one,
// TEST_RUNNER_RETRIES before TEST_RUNNER_REPEAT, is the error.
std::variant<TrySettings, SettingError> read_try_settings(const Environment& env);

}  // namespace test_runner
