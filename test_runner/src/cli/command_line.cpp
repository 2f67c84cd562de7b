// The runner's first stage: the command line and a few environment settings.
#include "cli/command_line.hpp"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "cli/argument_reader.hpp"
#include "cli/help_screen.hpp"
#include "cli/number_parse.hpp"
#include "cli/option_table.hpp"
#include "cli/time_threshold_setting.hpp"
#include "core/environment.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

// Turns the process arguments and environment settings into run options, a help request or a
// rejection. read_arguments first splits the line without judging values; parse_command_line then
// interprets them step by step and returns at the first fault, so the order of its blocks decides
// which message the user sees. The unlock found early on steers later steps: gated options, the
// shuffle settings and the json and junit formats depend on it. A malformed seed from the command
// line is rejected, while one from the environment goes through fail.
static_assert(std::is_same_v<std::size_t, std::uint64_t>,
              "--test-threads is read with the 64-bit parser");

CommandLineRejection reject(std::string message) {
    return {std::move(message)};
}

// "The \"fail-fast\" flag is only accepted ...", "The \"json\" format ...".
CommandLineRejection reject_gated(std::string_view name, std::string_view kind) {
    return reject("The \"" + std::string(name) + "\" " + std::string(kind) +
                  " is only accepted on the experimental channel with -Z unstable-options");
}

// Options with a value are called options, the rest flags.
CommandLineRejection reject_gated(const OptionDefinition& option) {
    return reject_gated(option.long_name, option.takes_value ? "option" : "flag");
}

}  // namespace

CommandLineOutcome parse_command_line(std::span<const std::string> args, const Environment& env) {
    // Drops the program path. The empty case is kept apart because subspan(1) on an empty span is
    // undefined.
    const std::span<const std::string> options_args = args.empty() ? args : args.subspan(1);
    auto read_outcome = read_arguments(options_args);
    if (auto* error = std::get_if<ArgumentError>(&read_outcome)) {
        return reject(std::move(error->message));
    }
    const ReadArguments& read = std::get<ReadArguments>(read_outcome);

    if (read.given(OptionId::help)) {
        return HelpRequest{help_screen(usage_program_path(args))};
    }

    bool unlocked = false;
    if (const std::string* z = read.value(OptionId::unstable_options)) {
        // The channel is checked before the value, so a wrong -Z value without the setting gets
        // the channel message and not the one below.
        if (!env.get(EXPERIMENTAL_SETTING).has_value()) {
            return reject("the option `Z` is only accepted on the experimental channel");
        }
        if (*z != "unstable-options")
            return reject("Unrecognized option to `Z`");
        unlocked = true;
    }

    // This covers options that are gated as a whole. A gated value of an otherwise accepted
    // option, such as the json format, is checked where that value is read.
    if (!unlocked) {
        // The first gated option given, in table order.
        for (const OptionDefinition& option : option_table()) {
            if (option.gated && read.given(option.id))
                return reject_gated(option);
        }
    }

    RunOptions options;
    options.force_run_in_process = read.given(OptionId::force_run_in_process);
    options.exclude_should_panic = read.given(OptionId::exclude_should_panic);
    options.fail_fast = read.given(OptionId::fail_fast);

    const bool ensure_time = read.given(OptionId::ensure_time);
    // --ensure-time turns time options on by itself; --report-time is not needed beside it.
    if (read.given(OptionId::report_time) || ensure_time) {
        options.time_options = read_time_options(env, ensure_time);
    }

    if (read.given(OptionId::shuffle)) {
        options.shuffle = true;
    } else if (unlocked) {
        // Without the unlock the setting is not consulted here, and shuffle keeps its default from
        // RunOptions.
        options.shuffle = setting_is_on(env, SHUFFLE_SETTING);
    }

    if (const std::string* seed = read.value(OptionId::shuffle_seed)) {
        const ParseUintResult parsed = parse_u64(*seed);
        if (!parsed.has_value()) {
            return reject("argument for --shuffle-seed must be a number (error: " +
                          std::string(parsed.error()) + ")");
        }
        options.shuffle_seed = *parsed;
    } else if (unlocked) {
        // Read only when --shuffle-seed is absent, so a malformed setting cannot stop a run whose
        // seed is on the command line.
        if (const std::optional<std::string> value = env.get(SHUFFLE_SEED_SETTING)) {
            const ParseUintResult parsed = parse_u64(*value);
            if (!parsed.has_value()) {
                // fail throws, so the dereference below is reached only with a parsed number.
                fail(std::string(SHUFFLE_SEED_SETTING) + " is `" + *value +
                     "`, should be a number.");
            }
            options.shuffle_seed = *parsed;
        }
    }

    const bool include_ignored = read.given(OptionId::include_ignored);
    const bool quiet = read.given(OptionId::quiet);
    options.exact = read.given(OptionId::exact);
    options.list = read.given(OptionId::list);
    options.skip = read.all_values(OptionId::skip);
    options.bench_benchmarks = read.given(OptionId::bench);
    // Tests are left out only for --bench without --test. With neither flag, with --test alone or
    // with both, run_tests is true.
    options.run_tests = !options.bench_benchmarks || read.given(OptionId::test);
    if (const std::string* path = read.value(OptionId::logfile))
        options.logfile = *path;

    const bool ignored = read.given(OptionId::ignored);
    // Must come before run_ignored is set: the choice below would otherwise let --include-ignored
    // win silently over --ignored.
    if (include_ignored && ignored) {
        return reject("the options --include-ignored and --ignored are mutually exclusive");
    }
    options.run_ignored =
        include_ignored ? RunIgnored::yes : (ignored ? RunIgnored::only : RunIgnored::no);

    options.filters = read.free;
    // The setting is a fallback and is not merged with the command line's filters. Its text
    // becomes one filter and is not split, so "a b" looks for that whole text.
    if (options.filters.empty()) {
        if (std::optional<std::string> only = env.get_bytes(TEST_FILTER_SETTING);
            only && !only->empty())
            options.filters.push_back(std::move(*only));
    }

    // Any one of the three is enough, so a setting of "0" does not undo a flag. No unlock is
    // needed here, unlike for the shuffle settings.
    options.nocapture = read.given(OptionId::no_capture) || read.given(OptionId::nocapture) ||
                        setting_is_on(env, NOCAPTURE_SETTING);

    if (const std::string* threads = read.value(OptionId::test_threads)) {
        const ParseUintResult parsed = parse_u64(*threads);
        if (!parsed.has_value()) {
            return reject("argument for --test-threads must be a number > 0 (error: " +
                          std::string(parsed.error()) + ")");
        }
        // parse_u64 accepts zero, also written "+0" or "00", so it has to be refused separately.
        if (*parsed == 0)
            return reject("argument for --test-threads must not be 0");
        // Loses nothing, since the assertion at the top requires both types to be the same.
        options.test_threads = static_cast<std::size_t>(*parsed);
    }

    if (const std::string* color = read.value(OptionId::color)) {
        if (*color == "auto") {
            options.color = ColorConfig::auto_color;
        } else if (*color == "always") {
            options.color = ColorConfig::always;
        } else if (*color == "never") {
            options.color = ColorConfig::never;
        } else {
            return reject("argument for --color must be auto, always, or never (was " + *color +
                          ")");
        }
    }

    if (const std::string* format = read.value(OptionId::format)) {
        if (*format == "pretty") {
            options.format = OutputFormat::pretty;
        } else if (*format == "terse") {
            options.format = OutputFormat::terse;
        } else if (*format == "json" || *format == "junit") {
            // An unknown format gets the message below with or without the unlock; only these two
            // names can get the gating message.
            if (!unlocked)
                return reject_gated(*format, "format");
            options.format = *format == "json" ? OutputFormat::json : OutputFormat::junit;
        } else {
            return reject("argument for --format must be pretty, terse, json or junit (was " +
                          *format + ")");
        }
    } else if (quiet) {
        // Applies only when --format is absent: "--quiet --format=pretty" gives pretty.
        options.format = OutputFormat::terse;
    }

    options.show_output = read.given(OptionId::show_output);
    return options;
}

}  // namespace test_runner
