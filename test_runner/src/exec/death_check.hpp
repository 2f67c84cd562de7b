// Death checks (test_runner/death.hpp) from the side of the process that a
// check starts: the program started again to run one test up to one check.
#pragma once

#include <string_view>

namespace test_runner {

// The internal setting of such a process: TEST_RUNNER_DEATH_CHECK=
// {check}:{status fd}:{test name}, the check counted from 1 in the run of the
// test. It is no setting for users.
inline constexpr std::string_view DEATH_CHECK_SETTING = "TEST_RUNNER_DEATH_CHECK";

struct DeathChildSetting {
    unsigned check = 0;
    int status_fd = -1;
    std::string_view test;
};

// None when the value is not such a setting.
bool parse_death_child_setting(std::string_view value, DeathChildSetting* setting);

// From now on this process is the process of a death check: its death checks
// before the given one pass without running their statements, and at that one
// the statement runs; what came of it is written to status_fd.
void become_death_child(const DeathChildSetting& setting);

// The test ran to its end without reaching the check: says so to the check.
void death_check_not_reached();
// This process has no test of the name: says so to the check.
void death_check_test_not_found();

}  // namespace test_runner
