// The internal setting that makes a run of the program a supervised worker.
#include "supervise/worker_setting.hpp"

#include <limits>

#include "cli/number_parse.hpp"

namespace test_runner {

namespace {

std::optional<std::uint64_t> number(std::string_view text, std::uint64_t max) {
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    const ParseUintResult parsed = parse_u64(text);
    if (!parsed.has_value() || *parsed > max)
        return std::nullopt;
    return *parsed;
}

}  // namespace

std::string format_worker_setting(const WorkerSetting& setting) {
    return std::to_string(setting.supervisor) + ":" + std::to_string(setting.events_fd) + ":" +
           std::to_string(setting.commands_fd);
}

std::optional<WorkerSetting> parse_worker_setting(std::string_view value) {
    const std::size_t first = value.find(':');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = value.find(':', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    constexpr auto max_int = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    const auto pid = number(value.substr(0, first), max_int);
    const auto events = number(value.substr(first + 1, second - first - 1), max_int);
    const auto commands = number(value.substr(second + 1), max_int);
    if (!pid || !events || !commands || *pid == 0)
        return std::nullopt;
    return WorkerSetting{static_cast<pid_t>(*pid), static_cast<int>(*events),
                         static_cast<int>(*commands)};
}

}  // namespace test_runner
