// Fuzzes the runner's first stage: any arguments and settings give the help
// screen, a rejection, run options that a plain command line reproduces, or a
// failure for a malformed setting - never a crash or another exception.
//
// Input: the first byte chooses which settings are set (bit i for SETTINGS[i]);
// the rest, cut at NUL bytes, gives first the values of the chosen settings in
// that order, then the arguments, the first being the program path.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/time_threshold_setting.hpp"
#include "core/environment.hpp"
#include "core/utf8_lossy.hpp"
#include "fuzz_check.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {
namespace {

constexpr std::array<std::string_view, 7> SETTINGS = {
    EXPERIMENTAL_SETTING, NOCAPTURE_SETTING,        SHUFFLE_SETTING,  SHUFFLE_SEED_SETTING,
    TIME_UNIT_SETTING,    TIME_INTEGRATION_SETTING, TIME_DOC_SETTING,
};

struct FuzzCase {
    std::vector<std::string> args;
    // Only the settings the first byte chose, with their raw values.
    std::vector<std::pair<std::string_view, std::string>> settings;
};

FuzzCase decode(std::string_view data) {
    FuzzCase result;
    if (data.empty())
        return result;
    const auto mask = static_cast<unsigned char>(data.front());
    std::vector<std::string> parts;
    for (std::string_view rest = data.substr(1); !rest.empty();) {
        const std::size_t nul = rest.find('\0');
        parts.emplace_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < SETTINGS.size(); ++i) {
        if ((mask & (1U << i)) != 0) {
            result.settings.emplace_back(SETTINGS[i], next < parts.size() ? parts[next] : "");
            ++next;
        }
    }
    for (; next < parts.size(); ++next)
        result.args.push_back(parts[next]);
    return result;
}

std::string describe(const FuzzCase& input) {
    std::string text = "arguments:";
    for (const std::string& arg : input.args)
        text += " " + fuzz::visible(arg);
    text += "\nsettings:";
    for (const auto& [name, value] : input.settings)
        text += " " + std::string(name) + "=" + fuzz::visible(value);
    return text;
}

// A setting counts when it is present with a valid UTF-8 value.
bool setting_in_effect(const FuzzCase& input, std::string_view name) {
    for (const auto& [setting, value] : input.settings) {
        if (setting == name && is_valid_utf8(value))
            return true;
    }
    return false;
}

bool any_argument_ends_with(const FuzzCase& input, std::string_view tail) {
    for (std::size_t i = 1; i < input.args.size(); ++i) {
        if (input.args[i].ends_with(tail))
            return true;
    }
    return false;
}

// A --skip or --logfile value comes from "--name=value" or from the argument
// after "--name".
bool is_value_of(const FuzzCase& input, std::string_view option, const std::string& value) {
    for (std::size_t i = 1; i < input.args.size(); ++i) {
        if (input.args[i] == std::string(option) + "=" + value)
            return true;
        if (input.args[i] == value && i >= 2 && input.args[i - 1] == option)
            return true;
    }
    return false;
}

// Filters are whole arguments, in their order.
bool is_subsequence_of_arguments(const std::vector<std::string>& filters, const FuzzCase& input) {
    std::size_t next = 1;
    for (const std::string& filter : filters) {
        while (next < input.args.size() && input.args[next] != filter)
            ++next;
        if (next == input.args.size())
            return false;
        ++next;
    }
    return true;
}

// Milliseconds as the setting gives them; a value that saturated stands for
// the largest number the setting can hold.
std::string milliseconds_text(Duration value, const std::string& context) {
    if (value == Duration::max())
        return "18446744073709551615";
    FUZZ_CHECK(value.count() % 1000000 == 0, context + "\nthreshold not whole milliseconds");
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(value).count());
}

std::string threshold_text(const TimeThreshold& threshold, const std::string& context) {
    FUZZ_CHECK(threshold.warn <= threshold.critical, context + "\nwarn time above critical time");
    return milliseconds_text(threshold.warn, context) + "," +
           milliseconds_text(threshold.critical, context);
}

bool needs_unlock(const RunOptions& options) {
    return options.force_run_in_process || options.exclude_should_panic || options.fail_fast ||
           options.time_options.has_value() || options.shuffle ||
           options.shuffle_seed.has_value() || options.format == OutputFormat::json ||
           options.format == OutputFormat::junit;
}

// A command line, in one fixed spelling, that asks for exactly these options,
// and the settings it needs.
FuzzCase plain_command_line(const RunOptions& options, const std::string& context) {
    FuzzCase plain;
    std::vector<std::string>& args = plain.args;
    args.push_back("program");
    if (needs_unlock(options)) {
        args.insert(args.end(), {"-Z", "unstable-options"});
        plain.settings.emplace_back(EXPERIMENTAL_SETTING, "");
    }
    if (options.list)
        args.push_back("--list");
    if (options.exact)
        args.push_back("--exact");
    for (const std::string& skip : options.skip)
        args.push_back("--skip=" + skip);
    if (options.run_ignored == RunIgnored::yes)
        args.push_back("--include-ignored");
    if (options.run_ignored == RunIgnored::only)
        args.push_back("--ignored");
    if (options.bench_benchmarks)
        args.push_back("--bench");
    if (options.bench_benchmarks && options.run_tests)
        args.push_back("--test");
    if (options.force_run_in_process)
        args.push_back("--force-run-in-process");
    if (options.exclude_should_panic)
        args.push_back("--exclude-should-panic");
    if (options.fail_fast)
        args.push_back("--fail-fast");
    if (options.logfile)
        args.push_back("--logfile=" + *options.logfile);
    if (options.nocapture)
        args.push_back("--nocapture");
    if (options.test_threads)
        args.push_back("--test-threads=" + std::to_string(*options.test_threads));
    if (options.color == ColorConfig::always)
        args.push_back("--color=always");
    if (options.color == ColorConfig::never)
        args.push_back("--color=never");
    static constexpr std::array<std::string_view, 4> FORMATS = {"pretty", "terse", "json", "junit"};
    if (options.format != OutputFormat::pretty)
        args.push_back("--format=" +
                       std::string(FORMATS[static_cast<std::size_t>(options.format)]));
    if (options.show_output)
        args.push_back("--show-output");
    if (options.time_options) {
        args.push_back(options.time_options->error_on_excess ? "--ensure-time" : "--report-time");
        plain.settings.emplace_back(TIME_UNIT_SETTING,
                                    threshold_text(options.time_options->unit, context));
        plain.settings.emplace_back(TIME_INTEGRATION_SETTING,
                                    threshold_text(options.time_options->integration, context));
        plain.settings.emplace_back(TIME_DOC_SETTING,
                                    threshold_text(options.time_options->documentation, context));
    }
    if (options.shuffle)
        args.push_back("--shuffle");
    if (options.shuffle_seed)
        args.push_back("--shuffle-seed=" + std::to_string(*options.shuffle_seed));
    args.push_back("--");
    args.insert(args.end(), options.filters.begin(), options.filters.end());
    return plain;
}

std::map<std::string, std::string, std::less<>> settings_of(const FuzzCase& input) {
    std::map<std::string, std::string, std::less<>> values;
    for (const auto& [name, value] : input.settings)
        values[std::string(name)] = value;
    return values;
}

// Runs the parse; any exception but TestFailure is a fault. (One that is not a
// std::exception escapes, and libFuzzer reports the abort it causes.)
std::variant<CommandLineOutcome, TestFailure> parse(const FuzzCase& input) {
    const MapEnvironment env(settings_of(input));
    try {
        return parse_command_line(input.args, env);
    } catch (const TestFailure& failure) {
        return failure;
    } catch (const std::exception& error) {
        fuzz::check_failed("no exception but TestFailure", describe(input) + "\n" + error.what(),
                           __FILE__, __LINE__);
    }
}

// The shapes of the rejection messages: a fixed text, or a fixed start and
// end around what the user typed.
bool is_known_rejection(std::string_view message) {
    struct Shape {
        std::string_view start;
        std::string_view end;
    };
    static constexpr std::array<Shape, 13> SHAPES = {{
        {"Unrecognized option: '", "'"},
        {"Argument to option '", "' missing"},
        {"Option '", "' does not take an argument"},
        {"Option '", "' given more than once"},
        {"the option `Z` is only accepted on the experimental channel", ""},
        {"Unrecognized option to `Z`", ""},
        {"The \"", " is only accepted on the experimental channel with -Z unstable-options"},
        {"argument for --shuffle-seed must be a number (error: ", ")"},
        {"the options --include-ignored and --ignored are mutually exclusive", ""},
        {"argument for --test-threads must not be 0", ""},
        {"argument for --test-threads must be a number > 0 (error: ", ")"},
        {"argument for --color must be auto, always, or never (was ", ")"},
        {"argument for --format must be pretty, terse, json or junit (was ", ")"},
    }};
    for (const Shape& shape : SHAPES) {
        if (message.size() >= shape.start.size() + shape.end.size() &&
            message.starts_with(shape.start) && message.ends_with(shape.end) &&
            (!shape.end.empty() || message == shape.start))
            return true;
    }
    return false;
}

// -h or --help asked for: "--help", or a group of short options that holds an
// 'h'. (Whether a "--" before it ended the options depends on what the options
// before that take as values, so it is not looked at.)
bool may_ask_for_help(const FuzzCase& input) {
    for (std::size_t i = 1; i < input.args.size(); ++i) {
        const std::string& arg = input.args[i];
        if (arg == "--help" || (arg.size() > 1 && arg[0] == '-' && arg[1] != '-' &&
                                arg.find('h') != std::string::npos))
            return true;
    }
    return false;
}

void check_help(const FuzzCase& input, const HelpRequest& help, const std::string& context) {
    const std::string program = input.args.empty() ? "..." : input.args.front();
    const std::string usage = "Usage: " + program + " [OPTIONS] [FILTERS...]\n";
    FUZZ_CHECK(may_ask_for_help(input), context + "\nhelp that nobody asked for");
    FUZZ_CHECK(help.text.starts_with(usage), context + "\nhelp: " + fuzz::visible(help.text));
    // The screen depends on the program path alone.
    const std::vector<std::string> plain_args = {program, "--help"};
    const MapEnvironment no_settings;
    const CommandLineOutcome plain = parse_command_line(plain_args, no_settings);
    FUZZ_CHECK(std::holds_alternative<HelpRequest>(plain) &&
                   std::get<HelpRequest>(plain).text == help.text,
               context + "\nhelp differs from that of " + fuzz::visible(program) + " --help");
}

void check_run_options(const FuzzCase& input, const RunOptions& options,
                       const std::string& context) {
    if (needs_unlock(options)) {
        FUZZ_CHECK(setting_in_effect(input, EXPERIMENTAL_SETTING) &&
                       any_argument_ends_with(input, "unstable-options"),
                   context + "\ngated option in force without -Z unstable-options");
    }
    FUZZ_CHECK(!options.test_threads || *options.test_threads != 0, context);
    FUZZ_CHECK(options.run_tests || options.bench_benchmarks, context);
    FUZZ_CHECK(is_subsequence_of_arguments(options.filters, input),
               context + "\nfilters are not arguments in order");
    for (const std::string& skip : options.skip)
        FUZZ_CHECK(is_value_of(input, "--skip", skip), context + "\nskip " + fuzz::visible(skip));
    if (options.logfile) {
        FUZZ_CHECK(is_value_of(input, "--logfile", *options.logfile),
                   context + "\nlogfile " + fuzz::visible(*options.logfile));
    }

    // The same options, asked for in the plain spelling, come out the same.
    const FuzzCase plain = plain_command_line(options, context);
    const auto reparsed = parse(plain);
    const auto* outcome = std::get_if<CommandLineOutcome>(&reparsed);
    FUZZ_CHECK(outcome != nullptr && std::holds_alternative<RunOptions>(*outcome) &&
                   std::get<RunOptions>(*outcome) == options,
               context + "\nplain spelling gives other options: " + describe(plain));
}

}  // namespace
}  // namespace test_runner

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace test_runner;
    // unsigned char may alias any object, so viewing the bytes as chars is sound.
    const FuzzCase input = decode(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string context = describe(input);
    const auto result = parse(input);

    if (const auto* failure = std::get_if<TestFailure>(&result)) {
        FUZZ_CHECK(!failure->message().empty(), context + "\nempty failure message");
        FUZZ_CHECK(setting_in_effect(input, SHUFFLE_SEED_SETTING) ||
                       setting_in_effect(input, TIME_UNIT_SETTING) ||
                       setting_in_effect(input, TIME_INTEGRATION_SETTING) ||
                       setting_in_effect(input, TIME_DOC_SETTING),
                   context + "\nfailure without a malformed setting: " +
                       fuzz::visible(failure->message()));
        return 0;
    }
    const CommandLineOutcome& outcome = std::get<CommandLineOutcome>(result);
    if (const auto* help = std::get_if<HelpRequest>(&outcome)) {
        check_help(input, *help, context);
    } else if (const auto* rejection = std::get_if<CommandLineRejection>(&outcome)) {
        FUZZ_CHECK(is_known_rejection(rejection->message),
                   context + "\nrejection " + fuzz::visible(rejection->message));
    } else {
        check_run_options(input, std::get<RunOptions>(outcome), context);
    }
    return 0;
}
