// The internal setting that makes a run of the program a supervised worker.
#include "supervise/worker_setting.hpp"

#include <array>
#include <cstdint>
#include <limits>

#include "cli/number_parse.hpp"

namespace test_runner {

namespace {

// Gives a value from 0 to the largest int, or none. Empty text and a leading plus are refused
// before parse_u64 sees them.
std::optional<int> number(std::string_view text) {
    constexpr auto max_int = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    const ParseUintResult parsed = parse_u64(text);
    // The bound is checked before the cast: with a 32-bit int, 2147483648 is refused.
    if (!parsed.has_value() || *parsed > max_int)
        return std::nullopt;
    return static_cast<int>(*parsed);
}

}  // namespace

// The order of the fields must match the indexes that parse_worker_setting reads them by.
std::string format_worker_setting(const WorkerSetting& setting) {
    return std::to_string(setting.supervisor) + ":" + std::to_string(setting.events_fd) + ":" +
           std::to_string(setting.commands_fd) + ":" +
           std::to_string(setting.supervisor_events_fd) + ":" +
           std::to_string(setting.supervisor_commands_fd);
}

std::optional<WorkerSetting> parse_worker_setting(std::string_view value) {
    std::array<int, 5> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::size_t colon = value.find(':');
        const bool last = i + 1 == numbers.size();
        // The first four numbers need a colon after them and the fifth must have none: "7:3:4:5"
        // fails at the fourth, "7:3:4:5:6:8" at the fifth.
        if (last != (colon == std::string_view::npos))
            return std::nullopt;
        const std::optional<int> parsed = number(value.substr(0, colon));
        if (!parsed)
            return std::nullopt;
        numbers[i] = *parsed;
        // For the last number colon is npos, and npos + 1 would wrap to 0, so the rest is dropped
        // by its size.
        value.remove_prefix(last ? value.size() : colon + 1);
    }
    if (numbers[0] == 0)
        return std::nullopt;
    return WorkerSetting{static_cast<pid_t>(numbers[0]), numbers[1], numbers[2], numbers[3],
                         numbers[4]};
}

}  // namespace test_runner
