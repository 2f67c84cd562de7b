// The runner's options, one row each.
#include "cli/option_table.hpp"

#include <array>

namespace test_runner {

namespace {

// Builds the option table at compile time and answers lookups into it. make_table turns each
// hand-written Row into an OptionDefinition, taking the id from the row's position and deriving
// whether a value is expected from the value hint. option_definition indexes the table by id, so
// row order must match OptionId, while the two find functions scan it by name. Results are views,
// references or pointers into static storage, so callers own nothing and may keep them.
struct Row {
    std::string_view long_name;
    // '\0' is shared by every row without a letter, so it can't serve as a lookup key.
    char short_name;
    // Also decides whether the option takes a value: any non-empty hint makes it do so, so a hint
    // can't be added to a plain flag just for display.
    std::string_view value_hint;
    std::string_view help;
    bool gated;
    bool listed;
    bool repeatable;
};

// Names for the three adjacent bool columns, in the order gated, listed, repeatable. Since all are
// bool, the compiler would accept swapped columns; the names make a swap visible in the rows.
constexpr bool GATED = true;
constexpr bool OPEN = false;
constexpr bool LISTED = true;
constexpr bool HIDDEN = false;
constexpr bool ONCE = false;
constexpr bool MANY = true;

// In OptionId order. The texts are plain ASCII: the help screen measures them
// in bytes.
constexpr std::array<Row, 24> ROWS = {{
    {"include-ignored", '\0', "", "Run ignored and not ignored tests", OPEN, LISTED, ONCE},
    {"ignored", '\0', "", "Run only ignored tests", OPEN, LISTED, ONCE},
    {"force-run-in-process", '\0', "",
     "Force tests to run inside the runner process, even in a build that aborts on failure", GATED,
     LISTED, ONCE},
    {"exclude-should-panic", '\0', "",
     "Exclude tests that are expected to fail (those whose should_panic is set)", GATED, LISTED,
     ONCE},
    {"test", '\0', "", "Run tests and not benchmarks", OPEN, LISTED, ONCE},
    {"bench", '\0', "", "Run benchmarks instead of tests", OPEN, LISTED, ONCE},
    {"list", '\0', "", "List all tests and benchmarks", OPEN, LISTED, ONCE},
    {"fail-fast", '\0', "", "Don't start new tests after the first failure", GATED, LISTED, ONCE},
    {"help", 'h', "", "Display this message", OPEN, LISTED, ONCE},
    {"logfile", '\0', "PATH", "Write logs to the specified file (deprecated)", OPEN, LISTED, ONCE},
    {"no-capture", '\0', "", "don't capture stdout/stderr of each task, allow printing directly",
     OPEN, LISTED, ONCE},
    {"test-threads", '\0', "n_threads", "Number of threads used for running tests in parallel",
     OPEN, LISTED, ONCE},
    {"skip", '\0', "FILTER",
     "Skip tests whose names contain FILTER (this flag can be used multiple times)", OPEN, LISTED,
     MANY},
    {"quiet", 'q', "",
     "Display one character per test instead of one line. Alias to --format=terse", OPEN, LISTED,
     ONCE},
    {"exact", '\0', "", "Exactly match filters rather than by substring", OPEN, LISTED, ONCE},
    {"color", '\0', "auto|always|never",
     "Configure coloring of output:\n"
     "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "always = always colorize output;\n"
     "never  = never colorize output;",
     OPEN, LISTED, ONCE},
    // json and junit are gated as values, not the option itself.
    {"format", '\0', "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "pretty = Print verbose output;\n"
     "terse  = Display one character per test;\n"
     "json   = Output a json document;\n"
     "junit  = Output a JUnit document",
     OPEN, LISTED, ONCE},
    {"show-output", '\0', "", "Show captured stdout of successful tests", OPEN, LISTED, ONCE},
    // The unlock itself.
    {"", 'Z', "unstable-options",
     "Enable flags of the experimental channel (open when TEST_RUNNER_EXPERIMENTAL is set):\n"
     "unstable-options = Allow use of experimental features",
     OPEN, LISTED, ONCE},
    {"report-time", '\0', "",
     "Show execution time of each test.\n"
     "\n"
     "With color on, a time at or over the warn time of the test's kind is yellow, and one at "
     "or over its critical time red.\n"
     "\n"
     "The thresholds come from the environment variables TEST_RUNNER_TIME_UNIT, "
     "TEST_RUNNER_TIME_INTEGRATION and TEST_RUNNER_TIME_DOC (unit, integration and "
     "documentation tests), each holding WARN_TIME,CRITICAL_TIME in milliseconds, e.g. "
     "50,100.\n"
     "\n"
     "Not available for --format=terse",
     GATED, LISTED, ONCE},
    {"ensure-time", '\0', "",
     "Treat excess of the test execution time limit as error.\n"
     "\n"
     "The thresholds are those of --report-time: the environment variables "
     "TEST_RUNNER_TIME_UNIT, TEST_RUNNER_TIME_INTEGRATION and TEST_RUNNER_TIME_DOC, each "
     "holding WARN_TIME,CRITICAL_TIME in milliseconds.\n"
     "\n"
     "The critical time is the limit: a test that passes but runs for its critical time or "
     "longer is reported as failed.",
     GATED, LISTED, ONCE},
    {"shuffle", '\0', "", "Run tests in random order", GATED, LISTED, ONCE},
    {"shuffle-seed", '\0', "SEED",
     "Run tests in random order; seed the random number generator with SEED", GATED, LISTED, ONCE},
    {"nocapture", '\0', "", "", OPEN, HIDDEN, ONCE},
}};

constexpr std::array<OptionDefinition, ROWS.size()> make_table() {
    std::array<OptionDefinition, ROWS.size()> table{};
    for (std::size_t i = 0; i < ROWS.size(); ++i) {
        const Row& row = ROWS[i];
        // The initialisers are positional and must follow the member order of OptionDefinition.
        // For example, i = 8 is the "help" row and gets OptionId::help; "logfile" has the hint
        // "PATH" and so takes a value, while "list" has an empty hint and doesn't.
        table[i] = OptionDefinition{
            static_cast<OptionId>(i), row.long_name, row.short_name, row.value_hint, row.help,
            !row.value_hint.empty(),  row.gated,     row.listed,     row.repeatable};
    }
    return table;
}

constexpr std::array<OptionDefinition, ROWS.size()> TABLE = make_table();

// Ties the table's length to the enum: a new id placed before nocapture without a new row moves
// nocapture to 24 while the last row still has id 23, and the build stops. Only the last id is
// compared, so the order of the rows between must be kept by hand.
static_assert(TABLE.back().id == OptionId::nocapture, "one row per OptionId, in order");

}  // namespace

std::span<const OptionDefinition> option_table() {
    return TABLE;
}

// Direct indexing without a range check, so the id must be one of the enumerators.
const OptionDefinition& option_definition(OptionId id) {
    return TABLE[static_cast<std::size_t>(id)];
}

// Matches the whole name, case-sensitively; abbreviations such as "inc" find nothing.
const OptionDefinition* find_long_option(std::string_view name) {
    // The -Z row has an empty long name, so an empty argument would otherwise match it.
    if (name.empty())
        return nullptr;
    for (const OptionDefinition& option : TABLE) {
        if (option.long_name == name)
            return &option;
    }
    return nullptr;
}

// Case matters: 'Z' finds the unstable-options row, 'z' finds nothing.
const OptionDefinition* find_short_option(char letter) {
    // Without this, '\0' would match the first row, include-ignored, which has no letter.
    if (letter == '\0')
        return nullptr;
    for (const OptionDefinition& option : TABLE) {
        if (option.short_name == letter)
            return &option;
    }
    return nullptr;
}

// The result may point into the argument itself, so pass a table row rather than a temporary copy.
// The length of 1 is explicit because short_name has no terminator after it.
std::string_view option_display_name(const OptionDefinition& option) {
    if (!option.long_name.empty())
        return option.long_name;
    // A view of the letter inside the static table.
    return {&option.short_name, 1};
}

}  // namespace test_runner
