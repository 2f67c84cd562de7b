// Files that a test driver such as Bazel names in the environment of a run:
// where the JUnit document goes, and the acknowledgement of sharding. The
// marker of a premature exit is run/premature_exit_marker.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.hpp"
#include "cli/shard_setting.hpp"
#include "core/environment.hpp"
#include "core/io.hpp"
#include "program/premature_exit_marker.hpp"

namespace test_runner {

// The run also writes its JUnit document there, whatever the console format.
inline constexpr std::string_view XML_OUTPUT_FILE_SETTING = "XML_OUTPUT_FILE";
// A run creates (or touches) this file to show that it understands sharding.
inline constexpr std::string_view SHARD_STATUS_FILE_SETTING = "TEST_SHARD_STATUS_FILE";

// The settings of a test driver's run, the files above among them. The
// program reads them once, as it starts, and takes them out of its
// environment: a program that a test starts, built on the runner too, must not
// shard itself, take the filter, write our document or remove our
// premature-exit file. A supervised worker has never had them
// (supervise/worker_process.hpp).
inline constexpr std::string_view DRIVER_SETTINGS[] = {
    XML_OUTPUT_FILE_SETTING, SHARD_STATUS_FILE_SETTING, PREMATURE_EXIT_FILE_SETTING,
    TOTAL_SHARDS_SETTING,    SHARD_INDEX_SETTING,       TEST_FILTER_SETTING,
};

// The path a setting names, as the bytes it is: a path need not be text. An
// empty value counts as not set: no file has an empty name.
std::optional<std::string> file_setting(const Environment& env, std::string_view name);

// Creates the file, or sets the modification time of an existing one to now;
// its contents stay as they are.
IoStatus touch_file(const std::string& path);

}  // namespace test_runner
