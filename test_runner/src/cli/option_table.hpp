// The runner's options, one row each: the argument reader, the validation and
// the help screen all work from this table.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace test_runner {

// One id per row, in table order: the help screen lists the rows in this order
// and a repeated option is reported for the first such row.
enum class OptionId : std::size_t {
    include_ignored,
    ignored,
    force_run_in_process,
    exclude_should_panic,
    test,
    bench,
    list,
    fail_fast,
    help,
    logfile,
    no_capture,
    test_threads,
    skip,
    quiet,
    exact,
    color,
    format,
    show_output,
    unstable_options,
    report_time,
    ensure_time,
    shuffle,
    shuffle_seed,
    // Accepted, never listed: the older spelling of --no-capture.
    nocapture,
};

struct OptionDefinition {
    OptionId id;
    // Without the dashes; empty for -Z, which has only a short name.
    std::string_view long_name;
    // '\0' when the option has no short name.
    char short_name;
    // What the help screen shows for the value; empty for a flag.
    std::string_view value_hint;
    // Line breaks separate the lines of the help text; the help screen
    // re-wraps the words of each line.
    std::string_view help;
    bool takes_value;
    // Rejected unless `-Z unstable-options` is in force.
    bool gated;
    // Shown on the help screen.
    bool listed;
    // May be given more than once (every value is kept).
    bool repeatable;
};

// Every row, in table order; row i has the id i.
std::span<const OptionDefinition> option_table();

const OptionDefinition& option_definition(OptionId id);

// The row whose long name is `name`, or null.
const OptionDefinition* find_long_option(std::string_view name);

// The row whose short name is `letter`, or null.
const OptionDefinition* find_short_option(char letter);

// How messages name an option: the long name, or the letter when it has none.
std::string_view option_display_name(const OptionDefinition& option);

}  // namespace test_runner
