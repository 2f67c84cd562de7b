// The time thresholds of --report-time and --ensure-time, from the environment.
#include "cli/time_threshold_setting.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/number_parse.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

// Reads warn and critical times for the three kinds of test. read_time_options starts from the
// defaults and passes each setting that is present to parse_time_threshold, which splits it at the
// comma, parses both halves and converts them to Durations. Malformed input ends in fail() rather
// than in a returned error.
Duration milliseconds_to_duration(std::uint64_t ms) {
    // The largest whole number of milliseconds a Duration can hold; comparing before converting
    // avoids overflow in the conversion.
    constexpr auto MAX_MS = std::chrono::floor<std::chrono::milliseconds>(Duration::max()).count();
    if (ms > static_cast<std::uint64_t>(MAX_MS))
        return Duration::max();
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms));
}

std::uint64_t parse_part(std::string_view setting, std::string_view part) {
    const ParseUintResult parsed = parse_u64(part);
    if (!parsed.has_value()) {
        fail("Duration value in variable " + std::string(setting) +
             " is expected to be a number, but got " + std::string(part));
    }
    return *parsed;
}

}  // namespace

TimeThreshold parse_time_threshold(std::string_view setting, std::string_view value) {
    const std::size_t comma = value.find(',');
    // Exactly one comma is allowed: "50" and "50,100,200" both fail.
    if (comma == std::string_view::npos || value.find(',', comma + 1) != std::string_view::npos) {
        fail("Duration variable " + std::string(setting) +
             " expected to have 2 numbers separated by comma, but got " + std::string(value));
    }
    // "50,100" splits into "50" and "100"; in "50, 100" the space stays in the second part, which
    // then doesn't parse.
    const std::uint64_t warn = parse_part(setting, value.substr(0, comma));
    const std::uint64_t critical = parse_part(setting, value.substr(comma + 1));
    // Compared as raw milliseconds, before saturation could make two different values equal. Equal
    // times are allowed.
    if (warn > critical) {
        fail("Test execution warn time should be less or equal to the critical time");
    }
    return {milliseconds_to_duration(warn), milliseconds_to_duration(critical)};
}

TestTimeOptions read_time_options(const Environment& env, bool error_on_excess) {
    TestTimeOptions options;
    options.error_on_excess = error_on_excess;
    // Writes through the reference only when the setting is present, which is how defaults
    // survive.
    const auto read = [&env](std::string_view setting, TimeThreshold& threshold) {
        if (const std::optional<std::string> value = env.get(setting)) {
            threshold = parse_time_threshold(setting, *value);
        }
    };
    read(TIME_UNIT_SETTING, options.unit);
    read(TIME_INTEGRATION_SETTING, options.integration);
    read(TIME_DOC_SETTING, options.documentation);
    return options;
}

}  // namespace test_runner
