// How often each test runs.
#include "cli/try_settings.hpp"

#include <limits>

namespace test_runner {

namespace {

// Reads the retry and repeat settings. read_try_settings takes retries first and returns at the
// first malformed value; parse_repeat strips the optional prefix and leaves the number to
// parse_count, so both settings share the same digit rules and upper bound.
constexpr std::string_view UNTIL_FAIL_PREFIX = "until-fail:";

}  // namespace

std::optional<std::uint32_t> parse_count(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value is at most 2^32 - 1 before the next multiplication,
        // and the 64-bit product can't overflow.
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<Repeat> parse_repeat(std::string_view text) {
    Repeat repeat;
    if (text.starts_with(UNTIL_FAIL_PREFIX)) {
        text.remove_prefix(UNTIL_FAIL_PREFIX.size());
        repeat.until_fail = true;
    }
    const std::optional<std::uint32_t> count = parse_count(text);
    // "until-fail:0" is refused, while a plain "0" passes and becomes one run below. An empty
    // count, as in "until-fail:", fails in parse_count.
    if (!count || (repeat.until_fail && *count == 0))
        return std::nullopt;
    repeat.count = *count == 0 ? 1 : *count;
    return repeat;
}

std::variant<TrySettings, SettingError> read_try_settings(const Environment& env) {
    TrySettings settings;
    if (const auto value = env.get(RETRIES_SETTING)) {
        const std::optional<std::uint32_t> retries = parse_count(*value);
        if (!retries) {
            return SettingError{std::string(RETRIES_SETTING) + " must be a count (was `" + *value +
                                "`)"};
        }
        settings.retries = *retries;
    }
    if (const auto value = env.get(REPEAT_SETTING)) {
        const std::optional<Repeat> repeat = parse_repeat(*value);
        if (!repeat) {
            return SettingError{std::string(REPEAT_SETTING) +
                                " must be a count or until-fail:{count} (was `" + *value + "`)"};
        }
        settings.repeat = *repeat;
    }
    return settings;
}

}  // namespace test_runner
