// The runner's first stage: the command line and a few environment settings
// become run options, a help screen, or a rejection.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cli/run_options.hpp"
#include "core/environment.hpp"

namespace test_runner {

// Environment settings read here. Each counts as not set when it is absent or
// not valid UTF-8 (Environment::get sees to that).
// Any value opens the experimental channel, so that -Z is accepted.
inline constexpr std::string_view EXPERIMENTAL_SETTING = "TEST_RUNNER_EXPERIMENTAL";
// Without --no-capture/--nocapture: any value but "0" turns capture off.
inline constexpr std::string_view NOCAPTURE_SETTING = "TEST_RUNNER_NOCAPTURE";
// With the unlock in force and without --shuffle: any value but "0" shuffles.
inline constexpr std::string_view SHUFFLE_SETTING = "TEST_RUNNER_SHUFFLE";
// With the unlock in force and without --shuffle-seed: the seed.
inline constexpr std::string_view SHUFFLE_SEED_SETTING = "TEST_RUNNER_SHUFFLE_SEED";
// Without filters on the command line: the filter (an empty value counts as
// not set), taken as the bytes it is, as the command line's filters are. Bazel
// sets it for `bazel test --test_filter=...`.
inline constexpr std::string_view TEST_FILTER_SETTING = "TESTBRIDGE_TEST_ONLY";
// The three time thresholds are in cli/time_threshold_setting.hpp.

// -h/--help: the caller prints `text` as is on standard output and exits 0.
struct HelpRequest {
    std::string text;

    friend bool operator==(const HelpRequest&, const HelpRequest&) = default;
};

// A bad command line: the caller prints "error: " + message + "\n" on
// standard error and exits 101.
struct CommandLineRejection {
    std::string message;

    friend bool operator==(const CommandLineRejection&, const CommandLineRejection&) = default;
};

// RunOptions: list or run the tests. When `logfile` is set, the caller first
// prints "warning: `--logfile` is deprecated" (no line break) on standard
// output.
using CommandLineOutcome = std::variant<RunOptions, HelpRequest, CommandLineRejection>;

// `args` are all process arguments, args[0] being the program path; they may be
// empty (the usage line then shows "..."). The checks run in a fixed order and
// the first fault decides: syntax faults in argument order, repeated options in
// table order, then --help (later values unchecked), -Z, the gated flags, the
// time thresholds, --shuffle, --shuffle-seed, --ignored with
// --include-ignored, --test-threads, --color and --format.
//
// A malformed environment value (shuffle seed, time thresholds) is not a
// rejection: it stops the runner through test_runner::fail, which throws
// TestFailure to the caller.
CommandLineOutcome parse_command_line(std::span<const std::string> args, const Environment& env);

}  // namespace test_runner
