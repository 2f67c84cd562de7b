// The time thresholds of --report-time and --ensure-time, from the environment.
#pragma once

#include <string_view>

#include "core/environment.hpp"
#include "core/test_result.hpp"

namespace test_runner {

inline constexpr std::string_view TIME_UNIT_SETTING = "TEST_RUNNER_TIME_UNIT";
inline constexpr std::string_view TIME_INTEGRATION_SETTING = "TEST_RUNNER_TIME_INTEGRATION";
inline constexpr std::string_view TIME_DOC_SETTING = "TEST_RUNNER_TIME_DOC";

// "WARN,CRITICAL" in milliseconds (each as parse_u64 reads it). A malformed
// value stops the runner through fail(): it is the user's environment, not the
// command line, that is wrong. Milliseconds beyond what a Duration holds
// (about 292 years) saturate at Duration::max().
TimeThreshold parse_time_threshold(std::string_view setting, std::string_view value);

// The three settings in the order unit, integration, documentation; an unset
// one keeps its default.
TestTimeOptions read_time_options(const Environment& env, bool error_on_excess);

}  // namespace test_runner
