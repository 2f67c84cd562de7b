// The environment settings of a run of the program, read once, before anything
// runs: one value, or the first malformed setting as one rejection.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "cli/setting_error.hpp"
#include "cli/shard_setting.hpp"
#include "cli/supervision_setting.hpp"
#include "cli/try_settings.hpp"
#include "core/environment.hpp"

namespace test_runner {

struct ProgramSettings {
    // TEST_TOTAL_SHARDS and TEST_SHARD_INDEX.
    std::optional<Shard> shard{};
    // TEST_RUNNER_SUPERVISE and TEST_RUNNER_TIMEOUT.
    Supervision supervision{};
    // TEST_RUNNER_RETRIES and TEST_RUNNER_REPEAT.
    TrySettings tries{};
    // TEST_RUNNER_MIN_STACK: the stack size of test threads.
    std::size_t stack_size = 0;
};

// A listing runs nothing: it reads none of the settings of a run, and none of
// them can reject it. Otherwise the first malformed one, in the order above,
// is the rejection.
std::variant<ProgramSettings, SettingError> read_program_settings(const Environment& env,
                                                                  bool listing);

}  // namespace test_runner
