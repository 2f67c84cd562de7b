// The text that -h/--help prints.
#include "cli/help_screen.hpp"

#include <algorithm>
#include <cstddef>

namespace test_runner {

namespace {

// Builds the help text from the option table and a fixed long text. help_screen writes the usage
// line, then asks option_row for each listed option; that lays out the names in a left column and
// hangs the description, wrapped by wrap_help_text, beside or below it. HELP_COLUMN is both the
// padding width and the indent of continuation rows, and HELP_WIDTH limits only the description,
// so a full row ends at column 78.
constexpr std::size_t HELP_COLUMN = 24;
constexpr std::size_t HELP_WIDTH = 54;
constexpr std::string_view WHITESPACE = " \t\n\v\f\r";

// Lines stay under 80 columns.
constexpr std::string_view LONG_TEXT =
    R"(The FILTER string is tested against the name of all tests, and only those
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
)";

// Returns a view into the given text, or an empty view when it holds nothing but whitespace.
std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(WHITESPACE);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(WHITESPACE);
    // Both positions are inclusive, hence the + 1: for "  ab " first is 2 and last is 3, giving
    // length 2.
    return text.substr(first, last - first + 1);
}

// The table's texts are ASCII, so a byte is a character.
void pack_words(std::string_view line, std::vector<std::string>& rows) {
    std::string row;
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = line.find_first_not_of(WHITESPACE, pos);
        if (start == std::string_view::npos)
            break;
        // For the last word no whitespace follows and the search gives npos; min turns that into
        // the end of the line.
        const std::size_t end = std::min(line.find_first_of(WHITESPACE, start), line.size());
        const std::string_view word = line.substr(start, end - start);
        // The 1 is the joining space: a row of 50 takes a 3-letter word (54), but a 4-letter one
        // (55) starts a new row. The check for an empty row keeps an overlong first word from
        // pushing a blank row.
        if (!row.empty() && row.size() + 1 + word.size() > HELP_WIDTH) {
            rows.push_back(std::move(row));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            row.clear();
        }
        if (!row.empty())
            row += ' ';
        row += word;
        pos = end;
    }
    if (!row.empty())
        rows.push_back(std::move(row));
}

}  // namespace

std::vector<std::string> wrap_help_text(std::string_view help) {
    std::vector<std::string> rows;
    std::string_view rest = trim(help);
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        // Each line is packed separately, so a line break in the help text always starts a new
        // row. On the last line newline is npos and substr takes all that is left.
        pack_words(rest.substr(0, newline), rows);
        if (newline == std::string_view::npos)
            break;
        rest.remove_prefix(newline + 1);
    }
    return rows;
}

std::string option_row(const OptionDefinition& option) {
    std::string row = "    ";
    if (option.short_name == '\0') {
        // As wide as "-x, ", so long names line up whether or not there is a short one.
        row += "    ";
    } else {
        row += '-';
        row += option.short_name;
        row += option.long_name.empty() ? " " : ", ";
    }
    if (!option.long_name.empty()) {
        row += "--";
        row += option.long_name;
        row += ' ';
    }
    if (option.takes_value)
        row += option.value_hint;

    const std::string indent(HELP_COLUMN, ' ');
    // The space after the long name counts: a 13-letter name without a hint makes 8 + 2 + 13 + 1 =
    // 24 and already moves the help to the next line. Padding therefore adds at least one space.
    if (row.size() < HELP_COLUMN) {
        row.resize(HELP_COLUMN, ' ');
    } else {
        row += '\n';
        row += indent;
    }
    const std::vector<std::string> help_rows = wrap_help_text(option.help);
    for (std::size_t i = 0; i < help_rows.size(); ++i) {
        // The first row continues the line prepared above; only later rows need their own break
        // and indent.
        if (i > 0) {
            row += '\n';
            row += indent;
        }
        row += help_rows[i];
    }
    return row;
}

std::string_view usage_program_path(std::span<const std::string> args) {
    // The view points into args, whose strings must outlive its use.
    return args.empty() ? std::string_view("...") : std::string_view(args.front());
}

std::string help_screen(std::string_view program_path) {
    std::string text = "Usage: ";
    text += program_path;
    text += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
    for (const OptionDefinition& option : option_table()) {
        if (!option.listed)
            continue;
        text += option_row(option);
        text += '\n';
    }
    // The last option row already ended its line, so these two breaks leave two blank lines before
    // the long text.
    text += "\n\n";
    text += LONG_TEXT;
    return text;
}

}  // namespace test_runner
