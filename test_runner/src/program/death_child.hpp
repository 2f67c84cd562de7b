// The process a death check starts: this program again, running one test
// alone up to the check, where the statement runs.
#pragma once

#include <optional>
#include <span>

#include "core/environment.hpp"
#include "exec/death_check.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// The setting of such a process, taken out of its environment (programs its
// test starts are none); none when this process is none.
std::optional<DeathChildSetting> take_death_child_setting(const Environment& env);

// Runs the test of the setting alone, on a thread of its own, output not
// captured (standard error goes to the check), and returns the exit status
// for when the test ends without reaching the check.
int run_death_child(const DeathChildSetting& setting, std::span<const TestDescriptor> tests);

}  // namespace test_runner
