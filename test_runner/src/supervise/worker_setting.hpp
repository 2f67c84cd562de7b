// The internal setting that makes a run of the program a supervised worker:
// TEST_RUNNER_WORKER={supervisor pid}:{events fd}:{commands fd}:{supervisor's
// events fd}:{supervisor's commands fd}. The supervisor sets it for the worker
// it starts; it is no setting for users.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace test_runner {

inline constexpr std::string_view WORKER_SETTING = "TEST_RUNNER_WORKER";

struct WorkerSetting {
    pid_t supervisor = 0;
    int events_fd = -1;    // the worker writes its messages here
    int commands_fd = -1;  // and reads its plan and commands here
    // The supervisor's own ends of the two pipes, through which the worker
    // opens them again when a test closed its descriptors.
    int supervisor_events_fd = -1;
    int supervisor_commands_fd = -1;

    friend bool operator==(const WorkerSetting&, const WorkerSetting&) = default;
};

std::string format_worker_setting(const WorkerSetting& setting);
// None when the value is not five numbers separated by colons, or the pid is 0.
std::optional<WorkerSetting> parse_worker_setting(std::string_view value);

}  // namespace test_runner
