// The environment settings of a run of the program, read once.
#include "program/program_settings.hpp"

#include "run/test_thread.hpp"

namespace test_runner {

// Runs the readers one after another, each giving a value or a SettingError, and returns at the
// first error, so that later settings are not looked at.
std::variant<ProgramSettings, SettingError> read_program_settings(const Environment& env,
                                                                  bool listing) {
    ProgramSettings settings;
    // The defaults stand: no shard and a stack size of 0.
    if (listing)
        return settings;
    auto shard = read_shard_setting(env);
    if (auto* error = std::get_if<SettingError>(&shard))
        return std::move(*error);
    settings.shard = std::get<std::optional<Shard>>(shard);
    auto supervision = read_supervision(env);
    if (auto* error = std::get_if<SettingError>(&supervision))
        return std::move(*error);
    settings.supervision = std::get<Supervision>(supervision);
    auto tries = read_try_settings(env);
    if (auto* error = std::get_if<SettingError>(&tries))
        return std::move(*error);
    settings.tries = std::get<TrySettings>(tries);
    // Comes last and has no error branch: this reader gives a plain size and cannot reject the
    // run.
    settings.stack_size = test_stack_size(env);
    return settings;
}

}  // namespace test_runner
