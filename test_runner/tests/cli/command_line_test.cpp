// The command line: argv and environment to run options, help or rejection.
#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/help_screen.hpp"
#include "core/environment.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

// Readable failure output for the outcome alternatives.
void PrintTo(const RunOptions& o, std::ostream* os) {
    // Each item is printed quoted and followed by a comma, so {"a", "b"} shows as ["a","b",]. The
    // quotes keep one filter "a b" apart from two filters "a" and "b" in a failure message.
    const auto list = [](const std::vector<std::string>& items) {
        std::string text = "[";
        for (const auto& item : items)
            text += testing::PrintToString(item) + ",";
        return text + "]";
    };
    *os << "RunOptions{list=" << o.list << " filters=" << list(o.filters) << " exact=" << o.exact
        << " skip=" << list(o.skip) << " run_ignored=" << static_cast<int>(o.run_ignored)
        << " run_tests=" << o.run_tests << " bench=" << o.bench_benchmarks
        << " exclude_should_panic=" << o.exclude_should_panic
        << " force_run_in_process=" << o.force_run_in_process << " fail_fast=" << o.fail_fast
        << " logfile=" << (o.logfile ? testing::PrintToString(*o.logfile) : "none")
        << " nocapture=" << o.nocapture
        << " test_threads=" << (o.test_threads ? std::to_string(*o.test_threads) : "none")
        << " color=" << static_cast<int>(o.color) << " format=" << static_cast<int>(o.format)
        << " show_output=" << o.show_output;
    // An engaged time_options that holds default thresholds is not equal to an empty one, so the
    // two print differently: a mismatch between them would otherwise be hard to see in the output.
    if (o.time_options) {
        // The count is in whole milliseconds; duration_cast drops a finer part, so two durations
        // less than a millisecond apart can print alike.
        const auto ms = [](Duration d) {
            return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
        };
        // Warn comes first, then critical, the same order as in a setting such as
        // TEST_RUNNER_TIME_UNIT=1,2, so printed thresholds can be compared with a case's
        // environment directly.
        const auto threshold = [&](const TimeThreshold& t) {
            return ms(t.warn) + "," + ms(t.critical);
        };
        *os << " time_options={error_on_excess=" << o.time_options->error_on_excess
            << " unit=" << threshold(o.time_options->unit)
            << " integration=" << threshold(o.time_options->integration)
            << " doc=" << threshold(o.time_options->documentation) << "}";
    } else {
        *os << " time_options=none";
    }
    *os << " shuffle=" << o.shuffle
        << " shuffle_seed=" << (o.shuffle_seed ? std::to_string(*o.shuffle_seed) : "none") << "}";
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// the type it prints. The help text goes out raw, with its line breaks, because an escaped screen
// on one line could not be read.
void PrintTo(const HelpRequest& help, std::ostream* os) {
    *os << "HelpRequest\n" << help.text;
}

// The message is printed as a quoted string, so that stray spaces stay visible, as in the
// rejection of the color " always ", and so does an empty name.
void PrintTo(const CommandLineRejection& rejection, std::ostream* os) {
    *os << "CommandLineRejection{" << testing::PrintToString(rejection.message) << "}";
}

namespace {

using std::chrono::milliseconds;

// The runner's main thread failed with this message (a malformed setting).
struct Stopped {
    // Compared in full, so a case pins the exact wording of the failure.
    std::string message;
    // std::variant compares with == only when its alternatives can, so Outcome needs this operator
    // for the EXPECT_EQ in check().
    friend bool operator==(const Stopped&, const Stopped&) = default;
};

// It stands in the unnamed namespace together with Stopped; declared outside, it would not be
// found by the lookup on the argument's type.
void PrintTo(const Stopped& stopped, std::ostream* os) {
    *os << "Stopped{" << testing::PrintToString(stopped.message) << "}";
}

using Outcome = std::variant<RunOptions, HelpRequest, CommandLineRejection, Stopped>;

// The argv[0] of the cases that go through check(). help() renders the expected screen with the
// same path, so both have to use this one constant.
const std::string PROGRAM = "target/debug/github_ingest_tests";

// Folds the ways a parse can end into one value: the alternatives the parser returns, and the
// TestFailure it throws for a malformed setting. One EXPECT_EQ can then tell a rejected command
// line from a stopped runner. An exception of another type is not caught here and fails the
// running test.
Outcome parse(const std::vector<std::string>& args, const Environment& env) {
    try {
        // The parser's variant is a different type from Outcome, so its active alternative is
        // moved over by a visit. The lambda names its return type because std::visit needs the
        // same result type for each alternative.
        return std::visit([](auto&& outcome) -> Outcome { return outcome; },
                          parse_command_line(args, env));
    } catch (const TestFailure& failure) {
        // Only the message is kept; whatever else the failure carries takes no part in the
        // comparison.
        return Stopped{failure.message()};
    }
}

// Builds an expected result from the defaults and lets a case change just the fields its arguments
// should affect. A field that a case leaves out is expected at its default, so an option that sets
// one field too many shows up as a mismatch.
RunOptions options(const std::function<void(RunOptions&)>& change = {}) {
    RunOptions o;
    // The default argument is an empty std::function, and calling that would throw
    // std::bad_function_call; options() therefore returns the plain defaults.
    if (change)
        change(o);
    return o;
}

CommandLineRejection rejected(std::string message) {
    return {std::move(message)};
}

// The expected text comes from help_screen itself, so these cases check that help was chosen and
// for which program, not how the screen is worded. HelpNamesTheProgramAsInvoked pins its first
// line literally.
HelpRequest help() {
    return {help_screen(PROGRAM)};
}

// kind is "flag", "option" or "format". For a format the item is the value and not the option:
// gate("json", "format") begins with: The "json" format is only accepted.
std::string gate(const std::string& item, const std::string& kind) {
    return "The \"" + item + "\" " + kind +
           " is only accepted on the experimental channel with -Z unstable-options";
}

// The environment's half of the unlock. A case that expects a gated option to be accepted also
// passes "-Z unstable-options" in its arguments; with one half alone the gates stay shut.
const std::map<std::string, std::string> UNLOCK = {{"TEST_RUNNER_EXPERIMENTAL", "1"}};

// map::insert keeps an entry whose key is already there, so a case that passed its own
// TEST_RUNNER_EXPERIMENTAL would keep that value instead of the "1" from UNLOCK.
std::map<std::string, std::string> unlock_and(std::map<std::string, std::string> more) {
    more.insert(UNLOCK.begin(), UNLOCK.end());
    return more;
}

// The cases fill this aggregate by position: arguments, environment, expected outcome. A change in
// the order of the fields means a change in each table below.
struct Case {
    std::vector<std::string> args;  // after the program path
    // The parser is given just these variables through a MapEnvironment; an empty map stands for a
    // process in which none of the settings is present.
    std::map<std::string, std::string> env;
    // Options, help, a rejection and Stopped all convert to Outcome, so a case can name any of
    // them directly.
    Outcome expected;
};

// Runs a table of cases. EXPECT_EQ lets the remaining cases run after a failure, and since they
// all fail at the same source line, the arguments are added to the message to show which case it
// was.
void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // The program path is put in front because the parser takes a whole argv; without it the
        // first argument of a case would stand in the place of argv[0].
        std::vector<std::string> argv = {PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Built anew for each case, so a setting from one case cannot reach the next.
        const MapEnvironment env({c.env.begin(), c.env.end()});
        EXPECT_EQ(parse(argv, env), c.expected) << testing::PrintToString(c.args);
    }
}

// How the arguments are split into options, values and filters. Filters may stand between options,
// as in "mapping --exact computes", and keep their order. Both value spellings, "--skip a" and
// "--skip=b", are covered, and "--logfile=a=b" shows that only the first "=" separates name from
// value.
TEST(CommandLine, ArgumentSyntax) {
    check({
        {{}, {}, options()},
        {{"mapping", "--exact", "computes"}, {}, options([](RunOptions& o) {
             o.filters = {"mapping", "computes"};
             o.exact = true;
         })},
        // "-" alone is a filter; after "--" everything is.
        {{"-"}, {}, options([](RunOptions& o) { o.filters = {"-"}; })},
        {{"a", "--", "-x", "--list", "--", "-q"}, {}, options([](RunOptions& o) {
             // The first "--" is consumed and the second is kept as a filter. The "--list" behind
             // it is text too, so list stays at its default.
             o.filters = {"a", "-x", "--list", "--", "-q"};
         })},
        {{"--"}, {}, options()},
        // A value option takes the next argument, whatever it looks like.
        {{"--logfile", "--list"}, {}, options([](RunOptions& o) { o.logfile = "--list"; })},
        {{"--logfile", "--"}, {}, options([](RunOptions& o) { o.logfile = "--"; })},
        {{"--logfile=a=b"}, {}, options([](RunOptions& o) { o.logfile = "a=b"; })},
        {{"--logfile="}, {}, options([](RunOptions& o) { o.logfile = ""; })},
        {{"--skip", "a", "--skip=b", "--", "--skip"}, {}, options([](RunOptions& o) {
             // The two spellings of --skip add to one list in argument order, while the "--skip"
             // after "--" becomes a filter and asks for no value.
             o.skip = {"a", "b"};
             o.filters = {"--skip"};
         })},
        {{"--skip", "a", "--skip", "a"}, {}, options([](RunOptions& o) {
             // Repeated values are kept, not merged, and --skip is exempt from the "given more
             // than once" rejection that other options get.
             o.skip = {"a", "a"};
         })},
        // Short groups: flags, then a value option takes the rest or the next argument.
        {{"-qZunstable-options", "--shuffle"}, UNLOCK, options([](RunOptions& o) {
             // In "-qZunstable-options" the q is a flag, so reading goes on to Z; Z takes a value
             // and swallows the rest of the group, "unstable-options".
             o.format = OutputFormat::terse;
             o.shuffle = true;
         })},
        {{"-qZ", "unstable-options", "--shuffle"}, UNLOCK, options([](RunOptions& o) {
             // Here Z is the last letter of its group, nothing is left for a value, and so the
             // next argument is taken.
             o.format = OutputFormat::terse;
             o.shuffle = true;
         })},
        {{"--test-threads=4"}, {}, options([](RunOptions& o) { o.test_threads = 4; })},
        {{"--test-threads", "+4"}, {}, options([](RunOptions& o) { o.test_threads = 4; })},
        {{"--nocapture", "--no-capture"}, {}, options([](RunOptions& o) { o.nocapture = true; })},
    });
}

// Faults the argument reader finds before any value is interpreted. Names are matched whole and by
// case, so "--hel" and "--Help" are both unknown, and the message gives the name without dashes or
// value: "--bogus=1" reports 'bogus'. A single dash starts a group of short options, which is why
// "-list" fails at 'l' and "-q=terse" at '='. A short and a long spelling count as one option: "-q
// --quiet" is a repeat of 'quiet'.
TEST(CommandLine, ArgumentReaderRejections) {
    check({
        {{"--bogus"}, {}, rejected("Unrecognized option: 'bogus'")},
        {{"--bogus=1"}, {}, rejected("Unrecognized option: 'bogus'")},
        {{"--=1"}, {}, rejected("Unrecognized option: ''")},
        {{"--hel"}, {}, rejected("Unrecognized option: 'hel'")},
        {{"--Help"}, {}, rejected("Unrecognized option: 'Help'")},
        {{"--Z", "unstable-options"}, {}, rejected("Unrecognized option: 'Z'")},
        {{"-x"}, {}, rejected("Unrecognized option: 'x'")},
        {{"-qx"}, {}, rejected("Unrecognized option: 'x'")},
        {{"-q=terse"}, {}, rejected("Unrecognized option: '='")},
        {{"-list"}, {}, rejected("Unrecognized option: 'l'")},
        // A short option is named as the whole character, not its first byte;
        // a byte that starts no valid character is named U+FFFD.
        {{"-\xc3\xa9"}, {}, rejected("Unrecognized option: '\xc3\xa9'")},
        {{"-q\xe2\x80\x94x"}, {}, rejected("Unrecognized option: '\xe2\x80\x94'")},
        {{"-\xf0\x9f\x98\x80"}, {}, rejected("Unrecognized option: '\xf0\x9f\x98\x80'")},
        {{"-x\xc3\xa9"}, {}, rejected("Unrecognized option: 'x'")},
        {{"-\xff"}, {}, rejected("Unrecognized option: '\xef\xbf\xbd'")},
        {{"-\xe2\x80q"}, {}, rejected("Unrecognized option: '\xef\xbf\xbd'")},
        {{"-q\xc3"}, {}, rejected("Unrecognized option: '\xef\xbf\xbd'")},
        {{"--test-threads"}, {}, rejected("Argument to option 'test-threads' missing")},
        {{"--list", "--skip"}, {}, rejected("Argument to option 'skip' missing")},
        {{"-Z"}, UNLOCK, rejected("Argument to option 'Z' missing")},
        {{"-qZ"}, UNLOCK, rejected("Argument to option 'Z' missing")},
        {{"--list=x"}, {}, rejected("Option 'list' does not take an argument")},
        {{"--list="}, {}, rejected("Option 'list' does not take an argument")},
        {{"--nocapture=1"}, {}, rejected("Option 'nocapture' does not take an argument")},
        // The first fault in argument order wins.
        {{"--list=1", "--bogus"}, {}, rejected("Option 'list' does not take an argument")},
        {{"--bogus", "--list=1"}, {}, rejected("Unrecognized option: 'bogus'")},
        {{"--bogus", "--test-threads"}, {}, rejected("Unrecognized option: 'bogus'")},
        // Syntax faults come before repeated options.
        {{"--list", "--list", "--bogus"}, {}, rejected("Unrecognized option: 'bogus'")},
        {{"--list", "--list"}, {}, rejected("Option 'list' given more than once")},
        {{"-q", "--quiet"}, {}, rejected("Option 'quiet' given more than once")},
        {{"-qq"}, {}, rejected("Option 'quiet' given more than once")},
        {{"-h", "--help"}, {}, rejected("Option 'help' given more than once")},
        {{"-Z", "a", "-Zb"}, {}, rejected("Option 'Z' given more than once")},
        {{"--nocapture", "--nocapture"}, {}, rejected("Option 'nocapture' given more than once")},
        {{"--color", "never", "--color=never"},
         {},
         rejected("Option 'color' given more than once")},
        // Repeats are reported in table order, not argument order.
        {{"--exact", "--exact", "--list", "--list"},
         {},
         rejected("Option 'list' given more than once")},
        {{"--shuffle-seed", "1", "--shuffle-seed", "2", "--ignored", "--ignored"},
         {},
         rejected("Option 'ignored' given more than once")},
        {{"--nocapture", "--nocapture", "--no-capture", "--no-capture"},
         {},
         rejected("Option 'no-capture' given more than once")},
    });
}

// Help wins over whatever the later stages would reject, and over malformed settings: with a bad
// TEST_RUNNER_TIME_UNIT and --report-time the outcome is still help, not Stopped. It loses to the
// reader's faults: "--test-threads 0" beside --help gives help, while "--test-threads" without its
// value is rejected. A "--bogus" after "--" is a filter and so no fault.
TEST(CommandLine, Help) {
    check({
        {{"--help"}, {}, help()},
        {{"-h"}, {}, help()},
        {{"-qh"}, {}, help()},
        {{"filter", "-h", "--", "--bogus"}, {}, help()},
        // Values of other options are not looked at.
        {{"--help", "--test-threads", "0"}, {}, help()},
        {{"--help", "--color", "ALWAYS", "--format", "xml"}, {}, help()},
        {{"--help", "--ignored", "--include-ignored"}, {}, help()},
        {{"--help", "-Z", "bogus", "--shuffle"}, {}, help()},
        {{"--help", "-Z", "unstable-options", "--report-time"},
         unlock_and({{"TEST_RUNNER_TIME_UNIT", "bad"}, {"TEST_RUNNER_SHUFFLE_SEED", "bad"}}),
         help()},
        // The argument reader still comes first.
        {{"--help", "--bogus"}, {}, rejected("Unrecognized option: 'bogus'")},
        {{"--help", "--list", "--list"}, {}, rejected("Option 'list' given more than once")},
        {{"--help", "--test-threads"}, {}, rejected("Argument to option 'test-threads' missing")},
    });
}

// Gated options need the environment setting and "-Z unstable-options" together, and these cases
// take away one or the other. Without the setting the value of -Z does not matter: "bogus" and
// "unstable-options" get the same rejection. With it, a wrong value gets a message of its own.
TEST(CommandLine, ExperimentalUnlockAndGates) {
    // Not built with gate(): this message quotes the name in backticks and does not end with the
    // advice to pass -Z unstable-options.
    const std::string z_gate = "the option `Z` is only accepted on the experimental channel";
    check({
        {{"-Z", "unstable-options"}, {}, rejected(z_gate)},
        {{"-Z", "bogus"}, {}, rejected(z_gate)},
        {{"-Z", "bogus"}, UNLOCK, rejected("Unrecognized option to `Z`")},
        {{"-Z", "Unstable-options"}, UNLOCK, rejected("Unrecognized option to `Z`")},
        {{"-Z", "unstable-options"}, UNLOCK, options()},
        // Any value of the setting opens the channel; a non-UTF-8 one counts as unset.
        {{"-Z", "unstable-options"}, {{"TEST_RUNNER_EXPERIMENTAL", ""}}, options()},
        {{"-Z", "unstable-options"}, {{"TEST_RUNNER_EXPERIMENTAL", "0"}}, options()},
        {{"-Z", "unstable-options"}, {{"TEST_RUNNER_EXPERIMENTAL", "\xff"}}, rejected(z_gate)},
        // Each gated flag without the unlock.
        {{"--force-run-in-process"}, {}, rejected(gate("force-run-in-process", "flag"))},
        {{"--exclude-should-panic"}, {}, rejected(gate("exclude-should-panic", "flag"))},
        {{"--fail-fast"}, {}, rejected(gate("fail-fast", "flag"))},
        {{"--report-time"}, {}, rejected(gate("report-time", "flag"))},
        {{"--ensure-time"}, {}, rejected(gate("ensure-time", "flag"))},
        {{"--shuffle"}, {}, rejected(gate("shuffle", "flag"))},
        {{"--shuffle-seed", "7"}, {}, rejected(gate("shuffle-seed", "option"))},
        // The setting alone does not put the unlock in force.
        {{"--fail-fast"}, UNLOCK, rejected(gate("fail-fast", "flag"))},
        {{"--shuffle"}, UNLOCK, rejected(gate("shuffle", "flag"))},
        // Gate order: the flags in table order, then shuffle, then shuffle-seed.
        {{"--ensure-time", "--fail-fast", "--force-run-in-process"},
         {},
         rejected(gate("force-run-in-process", "flag"))},
        {{"--ensure-time", "--exclude-should-panic"},
         {},
         rejected(gate("exclude-should-panic", "flag"))},
        {{"--ensure-time", "--report-time"}, {}, rejected(gate("report-time", "flag"))},
        {{"--shuffle", "--ensure-time"}, {}, rejected(gate("ensure-time", "flag"))},
        {{"--shuffle-seed", "1", "--shuffle"}, {}, rejected(gate("shuffle", "flag"))},
        // -Z is checked before the gated flags.
        {{"--fail-fast", "-Z", "bogus"}, {}, rejected(z_gate)},
        {{"--fail-fast", "-Z", "bogus"}, UNLOCK, rejected("Unrecognized option to `Z`")},
        // The seed's gate comes before its value.
        {{"--shuffle-seed", "abc"}, {}, rejected(gate("shuffle-seed", "option"))},
        {{"--format", "json", "--shuffle-seed", "x"}, {}, rejected(gate("shuffle-seed", "option"))},
        {{"--format", "json"}, {}, rejected(gate("json", "format"))},
        {{"--format", "junit"}, {}, rejected(gate("junit", "format"))},
        {{"--format=json"}, UNLOCK, rejected(gate("json", "format"))},
        {{"-Z", "unstable-options", "--format", "json"}, UNLOCK, options([](RunOptions& o) {
             // The gate belongs to the value, not to --format, since pretty and terse pass without
             // the unlock. With the setting alone the same json is rejected, as the case above
             // shows.
             o.format = OutputFormat::json;
         })},
        {{"-Z", "unstable-options", "--format", "junit"}, UNLOCK, options([](RunOptions& o) {
             o.format = OutputFormat::junit;
         })},
        {{"-Z", "unstable-options", "--force-run-in-process", "--exclude-should-panic",
          "--fail-fast"},
         UNLOCK,
         options([](RunOptions& o) {
             // The three flags are given together to show that one unlock opens the gates for all
             // of them and that each sets its own field.
             o.force_run_in_process = true;
             o.exclude_should_panic = true;
             o.fail_fast = true;
         })},
    });
}

// The list below is in the order in which the gates are checked, and the expected value is read
// from it by position, so a new gated option has to be entered at its place in that order.
TEST(CommandLine, GatesInOrder) {
    // Given in reverse order, the earliest gate in check order is reported.
    const std::vector<std::vector<std::string>> gated = {
        {"--force-run-in-process"}, {"--exclude-should-panic"}, {"--fail-fast"},
        {"--report-time"},          {"--ensure-time"},          {"--shuffle"},
        {"--shuffle-seed", "1"},
    };
    // Each round drops one more gate from the front. For first = 5 the arguments are
    // "--shuffle-seed 1 --shuffle" and the shuffle gate is expected; for first = 0 all seven are
    // given and force-run-in-process is.
    for (std::size_t first = 0; first < gated.size(); ++first) {
        std::vector<std::string> argv = {PROGRAM};
        // The comparison uses k before it is decremented, so the body sees 6 down to first. A
        // condition of k >= first would not end for first = 0, as k is unsigned.
        for (std::size_t k = gated.size(); k-- > first;) {
            argv.insert(argv.end(), gated[k].begin(), gated[k].end());
        }
        // Cuts the leading "--", since the message names the bare option. front() skips the "1"
        // that follows --shuffle-seed.
        const std::string name = gated[first].front().substr(2);
        // Only the last entry, --shuffle-seed, takes a value and is called an "option"; the others
        // are flags. That choice is made by position, so the seed has to stay last.
        EXPECT_EQ(parse(argv, MapEnvironment{}),
                  Outcome(rejected(gate(name, first + 1 == gated.size() ? "option" : "flag"))))
            << testing::PrintToString(argv);
    }
}

// The time settings come from the environment, so a malformed one stops the runner through a
// TestFailure instead of rejecting the command line. The number of parts is checked before the
// parts are parsed: "1000" is reported for not having 2 numbers. With a bad unit setting and a bad
// doc setting, the unit one is reported.
TEST(CommandLine, TimeOptions) {
    // The expected result once timing is on. ensure is what separates --ensure-time from
    // --report-time, and with both flags given it is true. The thresholds keep their defaults
    // unless change sets them.
    const auto with_time = [](bool ensure, std::function<void(TestTimeOptions&)> change = {}) {
        return options([=](RunOptions& o) {
            TestTimeOptions t;
            t.error_on_excess = ensure;
            // Empty when the case expects default thresholds.
            if (change)
                change(t);
            // Engaging the optional is itself part of the expectation: without either time flag it
            // stays empty, even when the environment holds time settings.
            o.time_options = t;
        });
    };
    // Only the command line's half of the unlock; the cases below add UNLOCK or unlock_and() for
    // the environment's half.
    const std::vector<std::string> z = {"-Z", "unstable-options"};
    // Puts the unlock in front: with_z({"--report-time"}) gives "-Z unstable-options
    // --report-time".
    const auto with_z = [&](std::vector<std::string> more) {
        more.insert(more.begin(), z.begin(), z.end());
        return more;
    };
    check({
        {with_z({"--report-time"}), UNLOCK, with_time(false)},
        {with_z({"--ensure-time"}), UNLOCK, with_time(true)},
        {with_z({"--report-time", "--ensure-time"}), UNLOCK, with_time(true)},
        {with_z({"--report-time"}),
         unlock_and({{"TEST_RUNNER_TIME_UNIT", "1,2"},
                     {"TEST_RUNNER_TIME_INTEGRATION", "+3,4"},
                     {"TEST_RUNNER_TIME_DOC", "5,5"}}),
         with_time(false,
                   [](TestTimeOptions& t) {
                       // The setting "1,2" is warn, then critical, both in milliseconds.
                       t.unit = {milliseconds(1), milliseconds(2)};
                       // From "+3,4": a leading plus sign is accepted in these numbers.
                       t.integration = {milliseconds(3), milliseconds(4)};
                       // Equal limits are valid. Only a warn time above the critical one, as in
                       // "3,2", stops the runner.
                       t.documentation = {milliseconds(5), milliseconds(5)};
                   })},
        // Without --report-time or --ensure-time the settings are not read.
        {z, unlock_and({{"TEST_RUNNER_TIME_UNIT", "bad"}}), options()},
        {with_z({"--ensure-time"}), unlock_and({{"TEST_RUNNER_TIME_INTEGRATION", "1000"}}),
         Stopped{"Duration variable TEST_RUNNER_TIME_INTEGRATION expected to have 2 numbers "
                 "separated by comma, but got 1000"}},
        {with_z({"--report-time"}), unlock_and({{"TEST_RUNNER_TIME_DOC", "1,2,3"}}),
         Stopped{"Duration variable TEST_RUNNER_TIME_DOC expected to have 2 numbers separated by "
                 "comma, but got 1,2,3"}},
        {with_z({"--report-time"}),
         unlock_and({{"TEST_RUNNER_TIME_UNIT", "1,x"}, {"TEST_RUNNER_TIME_DOC", "y"}}),
         Stopped{"Duration value in variable TEST_RUNNER_TIME_UNIT is expected to be a number, but "
                 "got x"}},
        {with_z({"--report-time"}), unlock_and({{"TEST_RUNNER_TIME_UNIT", "3,2"}}),
         Stopped{"Test execution warn time should be less or equal to the critical time"}},
        // The thresholds are read before --shuffle-seed and the later checks.
        {with_z({"--report-time", "--shuffle-seed", "x", "--ignored", "--include-ignored"}),
         unlock_and({{"TEST_RUNNER_TIME_UNIT", "3,2"}}),
         Stopped{"Test execution warn time should be less or equal to the critical time"}},
        // ... and after the gates.
        {{"--report-time", "--shuffle"},
         {{"TEST_RUNNER_TIME_UNIT", "3,2"}},
         rejected(gate("report-time", "flag"))},
    });
}

// Shuffle and its seed can each come from an option or a setting. The option wins, and then the
// setting is not even parsed: "--shuffle-seed 5" passes beside a seed setting of "bad". A bad
// option value is a rejection, a bad setting gives Stopped. For the seed setting, invalid UTF-8
// counts as absent but an empty string is an error.
TEST(CommandLine, Shuffle) {
    const std::vector<std::string> z = {"-Z", "unstable-options"};
    const auto with_z = [&](std::vector<std::string> more) {
        more.insert(more.begin(), z.begin(), z.end());
        return more;
    };
    // The two fields are independent: a seed alone is stored but does not turn shuffling on, so
    // "--shuffle-seed 7" is shuffled(false, 7).
    const auto shuffled = [](bool on, std::optional<std::uint64_t> seed) {
        return options([=](RunOptions& o) {
            o.shuffle = on;
            o.shuffle_seed = seed;
        });
    };
    // The parenthesis is left open; each case adds the parser's reason and closes it. The reasons
    // differ for a non-digit, an empty string and a number past the 64-bit maximum
    // 18446744073709551615.
    const std::string bad_seed = "argument for --shuffle-seed must be a number (error: ";
    check({
        {with_z({"--shuffle"}), UNLOCK, shuffled(true, std::nullopt)},
        {with_z({"--shuffle-seed", "7"}), UNLOCK, shuffled(false, 7)},
        {with_z({"--shuffle-seed=+7"}), UNLOCK, shuffled(false, 7)},
        {with_z({"--shuffle", "--shuffle-seed", "0"}), UNLOCK, shuffled(true, 0)},
        {with_z({"--shuffle-seed", "18446744073709551615"}), UNLOCK, shuffled(false, UINT64_MAX)},
        {with_z({"--shuffle-seed", "abc"}), UNLOCK,
         rejected(bad_seed + "invalid digit found in string)")},
        {with_z({"--shuffle-seed", "-1"}), UNLOCK,
         rejected(bad_seed + "invalid digit found in string)")},
        {with_z({"--shuffle-seed="}), UNLOCK,
         rejected(bad_seed + "cannot parse integer from empty string)")},
        {with_z({"--shuffle-seed", "18446744073709551616"}), UNLOCK,
         rejected(bad_seed + "number too large to fit in target type)")},
        // The settings apply only with the unlock in force and the option absent.
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE", "1"}}), shuffled(true, std::nullopt)},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE", "yes"}}), shuffled(true, std::nullopt)},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE", ""}}), shuffled(true, std::nullopt)},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE", "0"}}), shuffled(false, std::nullopt)},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE", "\xff"}}), shuffled(false, std::nullopt)},
        {{}, unlock_and({{"TEST_RUNNER_SHUFFLE", "1"}}), shuffled(false, std::nullopt)},
        {with_z({"--shuffle"}), unlock_and({{"TEST_RUNNER_SHUFFLE", "0"}}),
         shuffled(true, std::nullopt)},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", "42"}}), shuffled(false, 42)},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", "+42"}}), shuffled(false, 42)},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE", "1"}, {"TEST_RUNNER_SHUFFLE_SEED", "42"}}),
         shuffled(true, 42)},
        {with_z({"--shuffle-seed", "5"}), unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", "bad"}}),
         shuffled(false, 5)},
        {{}, unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", "bad"}}), options()},
        {{}, {{"TEST_RUNNER_SHUFFLE_SEED", "bad"}}, options()},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", "\xff"}}), options()},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", "abc"}}),
         Stopped{"TEST_RUNNER_SHUFFLE_SEED is `abc`, should be a number."}},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", ""}}),
         Stopped{"TEST_RUNNER_SHUFFLE_SEED is ``, should be a number."}},
        {z, unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", "18446744073709551616"}}),
         Stopped{"TEST_RUNNER_SHUFFLE_SEED is `18446744073709551616`, should be a number."}},
        // The seed setting is read before the later command-line checks.
        {with_z({"--ignored", "--include-ignored", "--test-threads", "0"}),
         unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", " 1"}}),
         Stopped{"TEST_RUNNER_SHUFFLE_SEED is ` 1`, should be a number."}},
        // ... and after the gates.
        {{"--shuffle"},
         unlock_and({{"TEST_RUNNER_SHUFFLE_SEED", "abc"}}),
         rejected(gate("shuffle", "flag"))},
    });
}

// Options that need no unlock, and the faults in their values. The number of threads is compared
// with 0 after parsing, so "+0" and "000" get the zero message, while "x" and "-1" fail as
// numbers. Values of --color and --format are matched exactly: neither "ALWAYS" nor " always " is
// accepted. The last case shows that the gates come before all these checks.
TEST(CommandLine, SelectionAndOutputOptions) {
    check({
        {{"--list"}, {}, options([](RunOptions& o) { o.list = true; })},
        {{"--ignored"}, {}, options([](RunOptions& o) { o.run_ignored = RunIgnored::only; })},
        {{"--include-ignored"}, {}, options([](RunOptions& o) {
             o.run_ignored = RunIgnored::yes;
         })},
        {{"--ignored", "--include-ignored"},
         {},
         rejected("the options --include-ignored and --ignored are mutually exclusive")},
        {{"--bench"}, {}, options([](RunOptions& o) {
             // --bench alone also turns the tests off. In the next case --test is given as well,
             // and run_tests keeps its default.
             o.bench_benchmarks = true;
             o.run_tests = false;
         })},
        {{"--bench", "--test"}, {}, options([](RunOptions& o) { o.bench_benchmarks = true; })},
        {{"--test"}, {}, options()},
        {{"--logfile", "run.log"}, {}, options([](RunOptions& o) { o.logfile = "run.log"; })},
        {{"--show-output"}, {}, options([](RunOptions& o) { o.show_output = true; })},
        {{"-q"}, {}, options([](RunOptions& o) { o.format = OutputFormat::terse; })},
        {{"--quiet"}, {}, options([](RunOptions& o) { o.format = OutputFormat::terse; })},
        {{"-q", "--format", "pretty"}, {}, options()},
        {{"--format", "pretty", "-q"}, {}, options()},
        {{"--format", "terse"}, {}, options([](RunOptions& o) { o.format = OutputFormat::terse; })},
        {{"-q", "-Z", "unstable-options", "--format=junit"}, UNLOCK, options([](RunOptions& o) {
             // An explicit --format overrides -q wherever the two stand; the pretty cases above
             // try both orders.
             o.format = OutputFormat::junit;
         })},
        {{"--format", "JSON"},
         {},
         rejected("argument for --format must be pretty, terse, json or junit (was JSON)")},
        {{"--format", "xml"},
         UNLOCK,
         rejected("argument for --format must be pretty, terse, json or junit (was xml)")},
        {{"--format="},
         {},
         rejected("argument for --format must be pretty, terse, json or junit (was )")},
        {{"--color", "always"}, {}, options([](RunOptions& o) { o.color = ColorConfig::always; })},
        {{"--color=never"}, {}, options([](RunOptions& o) { o.color = ColorConfig::never; })},
        {{"--color", "auto"}, {}, options()},
        {{"--color", "ALWAYS"},
         {},
         rejected("argument for --color must be auto, always, or never (was ALWAYS)")},
        {{"--color", " always "},
         {},
         rejected("argument for --color must be auto, always, or never (was  always )")},
        {{"--color", "yes"},
         {},
         rejected("argument for --color must be auto, always, or never (was yes)")},
        {{"--test-threads", "1"}, {}, options([](RunOptions& o) { o.test_threads = 1; })},
        {{"--test-threads", "18446744073709551615"}, {}, options([](RunOptions& o) {
             // 18446744073709551615 is 2 to the 64th minus 1, so this expectation holds where
             // size_t has 64 bits. One more, ending in 616, is rejected below as too large.
             o.test_threads = SIZE_MAX;
         })},
        {{"--test-threads", "0"}, {}, rejected("argument for --test-threads must not be 0")},
        {{"--test-threads", "+0"}, {}, rejected("argument for --test-threads must not be 0")},
        {{"--test-threads", "000"}, {}, rejected("argument for --test-threads must not be 0")},
        {{"--test-threads", "x"},
         {},
         rejected("argument for --test-threads must be a number > 0 (error: invalid digit found in "
                  "string)")},
        {{"--test-threads", "-1"},
         {},
         rejected("argument for --test-threads must be a number > 0 (error: invalid digit found in "
                  "string)")},
        {{"--test-threads", ""},
         {},
         rejected("argument for --test-threads must be a number > 0 (error: cannot parse integer "
                  "from empty string)")},
        {{"--test-threads", "18446744073709551616"},
         {},
         rejected("argument for --test-threads must be a number > 0 (error: number too large to "
                  "fit in target type)")},
        // Check order: ignored, test-threads, color, format.
        {{"--format", "bad", "--color", "bad", "--test-threads", "0", "--ignored",
          "--include-ignored"},
         {},
         rejected("the options --include-ignored and --ignored are mutually exclusive")},
        {{"--format", "bad", "--color", "bad", "--test-threads", "0"},
         {},
         rejected("argument for --test-threads must not be 0")},
        {{"--format", "bad", "--color", "bad"},
         {},
         rejected("argument for --color must be auto, always, or never (was bad)")},
        {{"--format", "json", "--color", "bad"},
         {},
         rejected("argument for --color must be auto, always, or never (was bad)")},
        {{"--ignored", "--include-ignored", "--shuffle"}, {}, rejected(gate("shuffle", "flag"))},
    });
}

// The setting is compared as text, not as a number: "0" leaves capture on, while "00" and even an
// empty value turn it off. A value that is not valid UTF-8 counts as unset.
TEST(CommandLine, NoCapture) {
    check({
        {{"--no-capture"}, {}, options([](RunOptions& o) { o.nocapture = true; })},
        {{"--nocapture"}, {}, options([](RunOptions& o) { o.nocapture = true; })},
        {{}, {{"TEST_RUNNER_NOCAPTURE", "1"}}, options([](RunOptions& o) { o.nocapture = true; })},
        {{}, {{"TEST_RUNNER_NOCAPTURE", ""}}, options([](RunOptions& o) { o.nocapture = true; })},
        {{}, {{"TEST_RUNNER_NOCAPTURE", "00"}}, options([](RunOptions& o) { o.nocapture = true; })},
        {{}, {{"TEST_RUNNER_NOCAPTURE", "0"}}, options()},
        {{}, {{"TEST_RUNNER_NOCAPTURE", "\xff"}}, options()},
        {{"--no-capture"}, {{"TEST_RUNNER_NOCAPTURE", "0"}}, options([](RunOptions& o) {
             // The flag and the setting are alternatives, so a "0" in the environment does not
             // take back what the command line asked for.
             o.nocapture = true;
         })},
    });
}

// TESTBRIDGE_TEST_ONLY is a fallback, used only when the command line leaves the list of filters
// empty. Unlike the runner's own settings tried above, it is not dropped when its bytes are not
// valid UTF-8.
TEST(CommandLine, TestDriverFilter) {
    const std::map<std::string, std::string> only_mapping = {{"TESTBRIDGE_TEST_ONLY", "mapping"}};
    check({
        {{}, only_mapping, options([](RunOptions& o) { o.filters = {"mapping"}; })},
        // The setting is one filter, spaces and all.
        {{}, {{"TESTBRIDGE_TEST_ONLY", "a b"}}, options([](RunOptions& o) {
             o.filters = {"a b"};
         })},
        // Filters on the command line win; the setting adds nothing to them.
        {{"computes"}, only_mapping, options([](RunOptions& o) { o.filters = {"computes"}; })},
        {{"--", "-x"}, only_mapping, options([](RunOptions& o) { o.filters = {"-x"}; })},
        // It is a filter like any other: --exact and --list apply to it.
        {{"--exact", "--list"}, only_mapping, options([](RunOptions& o) {
             // The filter comes from the environment and the two flags from the command line:
             // options other than filters do not keep the setting from being used.
             o.filters = {"mapping"};
             o.exact = true;
             o.list = true;
         })},
        // Empty: not set. Not valid UTF-8: a filter of those bytes, as one on
        // the command line would be.
        {{}, {{"TESTBRIDGE_TEST_ONLY", ""}}, options()},
        {{}, {{"TESTBRIDGE_TEST_ONLY", "caf\xe9"}}, options([](RunOptions& o) {
             o.filters = {"caf\xe9"};
         })},
        // A "--" with nothing after it gives no filter either.
        {{"--"}, only_mapping, options([](RunOptions& o) { o.filters = {"mapping"}; })},
    });
}

// Options that are tested apart above must not disturb each other when combined. The arguments are
// deliberately mixed, with a filter between options and a second --skip far from the first.
TEST(CommandLine, EverythingAtOnce) {
    check({
        {{"-Z",
          "unstable-options",
          "--include-ignored",
          "--force-run-in-process",
          "--exclude-should-panic",
          "--bench",
          "--test",
          "--list",
          "--fail-fast",
          "--logfile",
          "log.txt",
          "--no-capture",
          "--test-threads",
          "3",
          "--skip",
          "s1",
          "-q",
          "--exact",
          "--color",
          "never",
          "--format",
          "pretty",
          "--show-output",
          "--report-time",
          "--shuffle",
          "--shuffle-seed",
          "9",
          "--skip",
          "s2",
          "f1",
          "--",
          "-f2"},
         UNLOCK,
         options([](RunOptions& o) {
             o.list = true;
             // "f1" is an ordinary positional argument and "-f2" is a filter only because it
             // follows "--"; both land in one list, in argument order.
             o.filters = {"f1", "-f2"};
             o.exact = true;
             o.skip = {"s1", "s2"};
             o.run_ignored = RunIgnored::yes;
             // --test is what keeps this true: --bench without it would make it false.
             o.run_tests = true;
             o.bench_benchmarks = true;
             o.exclude_should_panic = true;
             o.force_run_in_process = true;
             o.fail_fast = true;
             o.logfile = "log.txt";
             o.nocapture = true;
             o.test_threads = 3;
             o.color = ColorConfig::never;
             // The arguments hold -q as well, which alone would give terse; the explicit "--format
             // pretty" decides.
             o.format = OutputFormat::pretty;
             o.show_output = true;
             // --report-time without any of the time settings gives the default thresholds, in an
             // engaged optional.
             o.time_options = TestTimeOptions{};
             o.shuffle = true;
             o.shuffle_seed = 9;
         })},
    });
}

// An argv with no entries at all, not even the program path, must parse to the defaults. check()
// always puts PROGRAM in front, so this test has to call parse() itself.
TEST(CommandLine, ProcessWithoutArguments) {
    const std::vector<std::string> none;
    MapEnvironment env;
    EXPECT_EQ(parse(none, env), Outcome(options()));
    // The same empty argv again, now with a setting present: the environment is still read when
    // there are no arguments.
    env.set("TEST_RUNNER_NOCAPTURE", "1");
    EXPECT_EQ(parse(none, env), Outcome(options([](RunOptions& o) { o.nocapture = true; })));
}

// The program name on the help screen is argv[0] as it was given, relative path included, neither
// resolved nor cut to its last part. check() cannot show this, as it always passes the same path.
TEST(CommandLine, HelpNamesTheProgramAsInvoked) {
    const MapEnvironment env;
    const std::vector<std::string> argv = {"./relative/prog", "-h"};
    const Outcome outcome = parse(argv, env);
    // Fatal on purpose: with another alternative active, the std::get below would throw
    // std::bad_variant_access instead of failing with a clear message.
    ASSERT_TRUE(std::holds_alternative<HelpRequest>(outcome));
    const std::string& text = std::get<HelpRequest>(outcome).text;
    EXPECT_EQ(text, help_screen("./relative/prog"));
    // Compares the text up to the first line break with a literal, so this line does not depend on
    // help_screen being right, as the comparison above it does.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Usage: ./relative/prog [OPTIONS] [FILTERS...]");
}

}  // namespace
}  // namespace test_runner
