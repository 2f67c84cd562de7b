// What a successful parse of the command line yields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/test_result.hpp"

namespace test_runner {

enum class RunIgnored {
    no,    // ignored tests are reported ignored
    yes,   // --include-ignored: ignored tests run as well
    only,  // --ignored: only ignored tests run
};

enum class ColorConfig { auto_color, always, never };

enum class OutputFormat { pretty, terse, json, junit };

struct RunOptions {
    bool list = false;
    std::vector<std::string> filters{};
    bool exact = false;
    std::vector<std::string> skip{};
    RunIgnored run_ignored = RunIgnored::no;
    // Off when --bench is given without --test.
    bool run_tests = true;
    bool bench_benchmarks = false;
    bool exclude_should_panic = false;
    bool force_run_in_process = false;
    bool fail_fast = false;
    std::optional<std::string> logfile{};
    bool nocapture = false;
    std::optional<std::size_t> test_threads{};
    ColorConfig color = ColorConfig::auto_color;
    OutputFormat format = OutputFormat::pretty;
    bool show_output = false;
    // Present exactly when --report-time or --ensure-time is in force.
    std::optional<TestTimeOptions> time_options{};
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed{};

    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

}  // namespace test_runner
