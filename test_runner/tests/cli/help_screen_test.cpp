// The help screen: its layout rules, and the whole screen as printed.
#include "cli/help_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/option_table.hpp"

namespace test_runner {
namespace {

// The whole screen, as -h prints it.
constexpr std::string_view GOLDEN_HELP =
    R"golden(Usage: target/debug/github_ingest_tests [OPTIONS] [FILTERS...]

Options:
        --include-ignored 
                        Run ignored and not ignored tests
        --ignored       Run only ignored tests
        --force-run-in-process 
                        Force tests to run inside the runner process, even in
                        a build that aborts on failure
        --exclude-should-panic 
                        Exclude tests that are expected to fail (those whose
                        should_panic is set)
        --test          Run tests and not benchmarks
        --bench         Run benchmarks instead of tests
        --list          List all tests and benchmarks
        --fail-fast     Don't start new tests after the first failure
    -h, --help          Display this message
        --logfile PATH  Write logs to the specified file (deprecated)
        --no-capture    don't capture stdout/stderr of each task, allow
                        printing directly
        --test-threads n_threads
                        Number of threads used for running tests in parallel
        --skip FILTER   Skip tests whose names contain FILTER (this flag can
                        be used multiple times)
    -q, --quiet         Display one character per test instead of one line.
                        Alias to --format=terse
        --exact         Exactly match filters rather than by substring
        --color auto|always|never
                        Configure coloring of output:
                        auto = colorize if stdout is a tty and tests are run
                        on serially (default);
                        always = always colorize output;
                        never = never colorize output;
        --format pretty|terse|json|junit
                        Configure formatting of output:
                        pretty = Print verbose output;
                        terse = Display one character per test;
                        json = Output a json document;
                        junit = Output a JUnit document
        --show-output   Show captured stdout of successful tests
    -Z unstable-options Enable flags of the experimental channel (open when
                        TEST_RUNNER_EXPERIMENTAL is set):
                        unstable-options = Allow use of experimental features
        --report-time   Show execution time of each test.
                        With color on, a time at or over the warn time of the
                        test's kind is yellow, and one at or over its critical
                        time red.
                        The thresholds come from the environment variables
                        TEST_RUNNER_TIME_UNIT, TEST_RUNNER_TIME_INTEGRATION
                        and TEST_RUNNER_TIME_DOC (unit, integration and
                        documentation tests), each holding
                        WARN_TIME,CRITICAL_TIME in milliseconds, e.g. 50,100.
                        Not available for --format=terse
        --ensure-time   Treat excess of the test execution time limit as
                        error.
                        The thresholds are those of --report-time: the
                        environment variables TEST_RUNNER_TIME_UNIT,
                        TEST_RUNNER_TIME_INTEGRATION and TEST_RUNNER_TIME_DOC,
                        each holding WARN_TIME,CRITICAL_TIME in milliseconds.
                        The critical time is the limit: a test that passes but
                        runs for its critical time or longer is reported as
                        failed.
        --shuffle       Run tests in random order
        --shuffle-seed SEED
                        Run tests in random order; seed the random number
                        generator with SEED


The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may
be passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag when running tests (set it to 1).

By default, the tests are run in alphabetical order. Use --shuffle to run
the tests in random order. Pass the generated "shuffle seed" to
--shuffle-seed to run the tests in the same order again. Note that
--shuffle and --shuffle-seed do not affect whether the tests are run in
parallel.

All tests have their standard output and standard error captured by default:
what a test writes to std::cout, std::cerr and std::clog on its own thread is
kept and shown only in the report. The --no-capture flag, or the environment
variable TEST_RUNNER_NOCAPTURE set to anything but 0, turns capture off.
Output written through C stdio (printf, puts) or by threads that a test
starts itself is never captured.

Test Attributes:
    `.test_fn = f` - a test_runner::TestDescriptor in the static list handed
        to test_runner::test_main_static makes f a test. It passes when f
        returns, and fails through test_runner::fail, a failed TR_ASSERT_EQ
        or an exception that escapes f.
    Benchmarks - this runner has no benchmark functions; --bench without
        --test reports every test as ignored.
    `.should_panic = ShouldPanic::yes()` - the test passes only if it fails.
        `ShouldPanic::with_message("text")` also requires the failure
        message to contain "text".
    `.ignore = true` - the test is not run unless --ignored or
        --include-ignored is given; `.ignore_message` may give the reason.
)golden";

// The comparison is exact down to trailing spaces: lines such as "--include-ignored " end in a
// space that belongs to the layout, so an editor that strips line ends would break this test. The
// raw string starts right after its opening parenthesis and ends with a newline, so the screen has
// no leading blank line and closes with one line break. The path passed here must equal the one
// written in the golden usage line.
TEST(HelpScreen, WholeScreen) {
    EXPECT_EQ(help_screen("target/debug/github_ingest_tests"), GOLDEN_HELP);
}

// The program path is the first element of the argument list, and "..." stands in when the list
// has no elements at all.
TEST(HelpScreen, UsageLineNamesTheProgramPath) {
    const std::vector<std::string> none;
    EXPECT_EQ(usage_program_path(none), "...");
    const std::vector<std::string> some = {"./prog", "--help"};
    EXPECT_EQ(usage_program_path(some), "./prog");
    // An argument that is present but empty is returned as it is; the fallback depends on the list
    // being empty, not on the text.
    const std::vector<std::string> empty_path = {""};
    EXPECT_EQ(usage_program_path(empty_path), "");

    // Using the fallback path here checks both functions together: the path may change the first
    // line of the screen and nothing after it.
    const std::string screen = help_screen(usage_program_path(none));
    // Adding 1 keeps the newline in the compared text. If the screen had no newline, npos + 1
    // would wrap to 0 and give an empty string, so the check would fail.
    EXPECT_EQ(screen.substr(0, screen.find('\n') + 1), "Usage: ... [OPTIONS] [FILTERS...]\n");
    // Both sides start at their first newline, which leaves out the usage lines with their
    // different paths and compares the rest in full.
    EXPECT_EQ(screen.substr(screen.find('\n')),
              std::string(GOLDEN_HELP.substr(GOLDEN_HELP.find('\n'))));
}

// A row is a names part filled up to 24 columns, followed by the help text. A long name is
// followed by a space even without a value hint, which is why the broken --include-ignored row
// ends in a space, while the --test-threads row ends directly after its hint.
TEST(OptionRow, FollowsTheLayoutRules) {
    // The expected row holds line breaks between its wrapped lines but none at the end.
    struct Case {
        OptionId id;
        std::string row;
    };
    // Continuation lines are indented by the width of the names part, so that they line up with
    // help text that starts on the first line.
    const std::string indent(24, ' ');
    const std::vector<Case> cases = {
        // Short and long name, padded to column 24.
        {OptionId::help, "    -h, --help          Display this message"},
        // Short name only, with its hint: exactly 23 characters, one space of padding.
        {OptionId::unstable_options,
         "    -Z unstable-options Enable flags of the experimental channel (open when\n" + indent +
             "TEST_RUNNER_EXPERIMENTAL is set):\n" + indent +
             "unstable-options = Allow use of experimental features"},
        // Names reaching column 24 keep their trailing space and break the line.
        {OptionId::include_ignored,
         "        --include-ignored \n" + indent + "Run ignored and not ignored tests"},
        {OptionId::test_threads, "        --test-threads n_threads\n" + indent +
                                     "Number of threads used for running tests in parallel"},
        // Long name with a hint that fits.
        {OptionId::logfile,
         "        --logfile PATH  Write logs to the specified file (deprecated)"},
        // A 54-character row is full: "printing" starts the next one.
        {OptionId::no_capture,
         "        --no-capture    don't capture stdout/stderr of each task, allow\n" + indent +
             "printing directly"},
        // Each text line wraps on its own; runs of spaces collapse.
        {OptionId::color,
         "        --color auto|always|never\n" + indent + "Configure coloring of output:\n" +
             indent + "auto = colorize if stdout is a tty and tests are run\n" + indent +
             "on serially (default);\n" + indent + "always = always colorize output;\n" + indent +
             "never = never colorize output;"},
        {OptionId::quiet,
         "    -q, --quiet         Display one character per test instead of one line.\n" + indent +
             "Alias to --format=terse"},
    };
    // The definitions come from the real option table, so rewording one of these options means
    // changing its row here as well as the golden screen.
    for (const auto& c : cases) {
        EXPECT_EQ(option_row(option_definition(c.id)), c.row);
    }
}

// Made-up definitions pin down the exact break point, independent of the wording in the real
// table: a names part of 23 characters still shares its line with the help text, one of 24 does
// not.
TEST(OptionRow, BreaksOnceTheNamesReachColumn24) {
    const std::string indent(24, ' ');
    // An empty long name, a '\0' short name and an empty hint each mean that the part is absent.
    // The id is the same for every row built here, since the text has to come from the other
    // fields. The first flag follows the hint, keeping the two consistent.
    const auto row_of = [](std::string_view long_name, char short_name, std::string_view hint) {
        return option_row(OptionDefinition{OptionId::list, long_name, short_name, hint, "Help text",
                                           !hint.empty(), false, true, false});
    };
    // 8 + 2 + 12 + 1 = 23 characters: one space of padding.
    EXPECT_EQ(row_of("abcdefghijkl", '\0', ""), "        --abcdefghijkl  Help text");
    // 24 characters: no room left, so the help text moves to the next line.
    EXPECT_EQ(row_of("abcdefghijklm", '\0', ""),
              "        --abcdefghijklm \n" + indent + "Help text");
    // Without a long name the comma and dashes are left out: 4 + 2 + 1 + 5 = 12 characters, then
    // 12 spaces of padding.
    EXPECT_EQ(row_of("", 'x', "VALUE"), "    -x VALUE            Help text");
    // With both names the hint is printed once, after the long one: 4 + 4 + 6 + 2 = 16 characters,
    // then 8 spaces.
    EXPECT_EQ(row_of("name", 'x', "V"), "    -x, --name V        Help text");
    // A row without help words ends after its padding.
    EXPECT_EQ(option_row(OptionDefinition{OptionId::list, "name", '\0', "", " \n ", false, false,
                                          true, false}),
              "        --name          ");
}

// Rows come back without indent. Together with the 24 columns of the names part, a full row makes
// a line of 78 characters, as in the golden line "TEST_RUNNER_TIME_INTEGRATION and
// TEST_RUNNER_TIME_DOC,", whose text is exactly 54 long.
TEST(WrapHelpText, PacksWordsIntoRowsOf54) {
    // These lengths sit on and around the limit: one word that fills a row, one that exceeds it,
    // and two that fill it together with the space between them.
    const std::string w54(54, 'w');
    const std::string w60(60, 'w');
    const std::string a26(26, 'a');
    const std::string b27(27, 'b');
    struct Case {
        std::string help;
        std::vector<std::string> rows;
    };
    // Text without words gives an empty list, not one empty row. A line break in the help text
    // ends a row even when the next word would fit, while spaces and tabs merely separate words.
    // An overlong word gets a row to itself, so "y" after the 60-character word starts a new one.
    const std::vector<Case> cases = {
        {"", {}},
        {" \n\t\n ", {}},
        {"one", {"one"}},
        {"  one   two\t three  ", {"one two three"}},
        // Lines without words vanish; the others keep their own rows.
        {"first\n\n   \nsecond", {"first", "second"}},
        {"\n\nfirst\n", {"first"}},
        // 26 + 1 + 27 = 54 fits; one more character does not.
        {a26 + " " + b27, {a26 + " " + b27}},
        {a26 + " " + b27 + "b", {a26, b27 + "b"}},
        {w54, {w54}},
        // A word longer than a row is not split.
        {w60, {w60}},
        {"x " + w60 + " y", {"x", w60, "y"}},
    };
    // PrintToString shows newlines and tabs as escapes, so a failing case can be told apart in the
    // output.
    for (const auto& c : cases) {
        EXPECT_EQ(wrap_help_text(c.help), c.rows) << testing::PrintToString(c.help);
    }
}

TEST(OptionTable, RowsMatchTheirIdsAndKinds) {
    const auto table = option_table();
    // The expected size relies on nocapture having the highest id. An option added after it needs
    // this line changed too.
    ASSERT_EQ(table.size(), static_cast<std::size_t>(OptionId::nocapture) + 1);
    // Names are collected in table order, so the expected lists below depend on the order of the
    // rows as well as on their flags.
    std::vector<std::string> gated;
    std::vector<std::string> repeatable;
    std::vector<std::string> hidden;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionDefinition& option = table[i];
        // With position and id equal, an id can serve directly as an index into the table; a row
        // inserted in the wrong place fails here.
        EXPECT_EQ(static_cast<std::size_t>(option.id), i);
        // A hint without a value, or a value without a hint, would make the printed row disagree
        // with what the option accepts.
        EXPECT_EQ(option.takes_value, !option.value_hint.empty()) << option_display_name(option);
        // Widths are counted in bytes.
        for (const char c : std::string(option.help) + std::string(option.value_hint)) {
            // The cast matters where char is signed: a byte of 0x80 or above would be negative
            // there and pass the comparison. A multi-byte character would count as several columns
            // and shift the padding and wrapping.
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << option_display_name(option);
        }
        if (option.gated)
            gated.emplace_back(option_display_name(option));
        if (option.repeatable)
            repeatable.emplace_back(option_display_name(option));
        if (!option.listed)
            hidden.emplace_back(option_display_name(option));
    }
    EXPECT_EQ(gated,
              (std::vector<std::string>{"force-run-in-process", "exclude-should-panic", "fail-fast",
                                        "report-time", "ensure-time", "shuffle", "shuffle-seed"}));
    EXPECT_EQ(repeatable, std::vector<std::string>{"skip"});
    // The hidden spelling is missing from the golden screen, yet the lookup test below still finds
    // it by name.
    EXPECT_EQ(hidden, std::vector<std::string>{"nocapture"});
}

// Comparing addresses shows that a lookup returns the table's own entry, not a copy. Prefixes and
// other letter cases give nullptr.
TEST(OptionTable, FindsOptionsByExactName) {
    EXPECT_EQ(find_long_option("no-capture"), &option_definition(OptionId::no_capture));
    EXPECT_EQ(find_long_option("nocapture"), &option_definition(OptionId::nocapture));
    EXPECT_EQ(find_long_option("help"), &option_definition(OptionId::help));
    EXPECT_EQ(find_long_option("hel"), nullptr);
    EXPECT_EQ(find_long_option("HELP"), nullptr);
    // An option such as -Z has no long name, so an empty search text must not match its empty
    // field. The '\0' lookup below guards the same case for options without a short name.
    EXPECT_EQ(find_long_option(""), nullptr);
    EXPECT_EQ(find_long_option("Z"), nullptr);
    EXPECT_EQ(find_short_option('h'), &option_definition(OptionId::help));
    EXPECT_EQ(find_short_option('q'), &option_definition(OptionId::quiet));
    EXPECT_EQ(find_short_option('Z'), &option_definition(OptionId::unstable_options));
    EXPECT_EQ(find_short_option('z'), nullptr);
    EXPECT_EQ(find_short_option('\0'), nullptr);
    // The display name is the long name where there is one, otherwise the short letter; neither
    // carries dashes.
    EXPECT_EQ(option_display_name(option_definition(OptionId::unstable_options)), "Z");
    EXPECT_EQ(option_display_name(option_definition(OptionId::quiet)), "quiet");
}

}  // namespace
}  // namespace test_runner
