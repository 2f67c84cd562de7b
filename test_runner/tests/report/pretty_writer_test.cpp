/*
 * Pins down, by exact expected text, what PrettyWriter prints while a run goes on, at its end and
 * when tests are listed. Some tests feed events through a RunReporter, which adds the end-of-run
 * sections, the verdict and the log; others call the writer's own handlers to look at a single
 * line. Output lands in a MemorySink or a RecordingTerminal, compared by text() for the joined
 * text, or by events() when the split into writes, flushes and colour changes matters too. In the
 * expected strings, with_names puts the two shared test names in place of {M} and {C}.
 */
#include "report/pretty_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/sinks.hpp"
#include "recording_terminal.hpp"
#include "report/run_reporter.hpp"
#include "report_fixtures.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Builds the record a finished test hands to the reporter or writer. The parameters put output
// before exec_time, while the record takes them the other way round, so a call that needs a time
// must pass the output first, even if it is "". Without exec_time the line gets no time piece.
CompletedTest completed(const TestDescriptor& desc, TestResult result, std::string output = {},
                        std::optional<Duration> exec_time = std::nullopt) {
    return {desc, std::move(result), exec_time, std::move(output)};
}

// The report text without the terminal's colour markers.
std::string without_colors(std::string text) {
    // Only colours 1, 2 and 3 and the reset are stripped, so a test that makes the writer use
    // another colour has to extend this list.
    for (const std::string marker : {"<fg 1>", "<fg 2>", "<fg 3>", "<reset>"}) {
        // The search restarts from the front after an erase. It ends because an erase shortens the
        // text, and a literal marker inside a test's own output would be removed as well.
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
            text.erase(at, marker.size());
        }
    }
    return text;
}

// Both tests of the program in parallel mode, the second failing last; stops at
// the first failed operation and returns its error.
IoResult<bool> second_test_fails(ReportWriter& writer) {
    // No log and no listing of successes, so the writer's output is the sole thing the callers
    // compare.
    RunReporter reporter(writer, nullptr, false);
    reporter.filtered_out(0);
    TEST_RUNNER_TRY(reporter.run_start(2, std::nullopt));
    // Both tests start before either has a result, the interleaving that parallel mode must cope
    // with. The expected pieces hold no trace of these two calls, as names there wait for the
    // results.
    TEST_RUNNER_TRY(reporter.test_start(MAPPING_TEST));
    TEST_RUNNER_TRY(reporter.test_start(CHANGES_TEST));
    TEST_RUNNER_TRY(reporter.test_result(completed(MAPPING_TEST, TestResult::ok())));
    TEST_RUNNER_TRY(reporter.test_result(
        completed(CHANGES_TEST, TestResult::failed(), failure_output(CHANGES_NAME))));
    // The value is the verdict, false here because one test failed, while an error would mean that
    // an operation of the writer failed. The 12 ms show up as "0.01s" in the summary, which has
    // two decimals.
    return reporter.run_finish(milliseconds(12));
}

// The output expected from second_test_fails, kept as separate pieces so that one sequence serves
// both colour settings. The names are joined with add and not plain, since in parallel mode a name
// belongs to its result line. A change to the events in second_test_fails needs a matching change
// here.
ExpectedPieces second_test_fails_pieces(bool color_on) {
    ExpectedPieces pieces(color_on);
    pieces.plain("\nrunning 2 tests\n")
        .add(with_names("test {M} ... "))
        .add_colored("ok", color_green)
        .plain("\n")
        .add(with_names("test {C} ... "))
        .add_colored("FAILED", color_red)
        .plain("\n")
        .plain("\nfailures:\n")
        .plain("\n")
        .plain(with_names("---- {C} stdout ----\n") + failure_output(CHANGES_NAME) + "\n")
        .plain("\nfailures:\n")
        .plain(with_names("    {C}\n"))
        .plain("\ntest result: ")
        .colored("FAILED", color_red)
        .plain(". 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out")
        .plain("; finished in 0.01s")
        .plain("\n\n");
    return pieces;
}

// Whole runs through the reporter, each a row: what the writer prints and what
// the log file gets, from the first event to the verdict.
TEST(PrettyWriter, WholeRuns) {
    TestTimeOptions ensure_time;
    // The excess itself is not computed in these rows: a test counts as over its limit because its
    // result says time_limit_exceeded. The row "both failure sections in order" has such a result
    // with no time at all and still prints the status.
    ensure_time.error_on_excess = true;
    struct Case {
        const char* label;
        std::optional<TestTimeOptions> time_options;
        std::uint64_t filtered_out;
        // Passed to run_start and printed in the header. It has to be kept equal to the size of
        // results by hand, as the summary counts come from the results.
        std::uint64_t count;
        std::vector<CompletedTest> results;
        Duration elapsed;
        // The verdict expected from run_finish: true with no tests at all or with flaky ones that
        // passed in the end, false after a plain failure or an exceeded time limit.
        bool success;
        std::string text;
        // The log has a format of its own: status first, then the name, and the time if there is
        // one. It leaves out the header, the sections and the flaky tries, so a test that passed
        // on try 3 is logged as a plain "ok".
        std::string log;
    };
    // An output block ends with one added newline: "boom\n" leaves an empty line behind it, while
    // a note has no newline of its own and so leaves none. Tests over their time limit count as
    // failed in the summary but get their own section, placed after "failures" even when they
    // finished first. In the UTF-8 row the lone byte e9 becomes one replacement, and the cut-off
    // pair f0 9f also becomes just one.
    const std::vector<Case> cases = {
        {"two passing tests",
         std::nullopt,
         0,
         2,
         {completed(MAPPING_TEST, TestResult::ok()), completed(CHANGES_TEST, TestResult::ok())},
         milliseconds(3),
         true,
         "\n"
         "running 2 tests\n"
         "test github_ingest_mapping_skips_invalid_rows_and_emits_warnings ... ok\n"
         "test github_ingest_tests_computes_new_changed_and_removed_recipients ... ok\n"
         "\n"
         "test result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
         "finished in 0.00s\n"
         "\n",
         with_names("ok {M}\nok {C}\n")},
        {"no tests, two filtered out",
         std::nullopt,
         2,
         0,
         {},
         std::chrono::microseconds(40),
         true,
         "\nrunning 0 tests\n"
         "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 2 filtered out; "
         "finished in 0.00s\n\n",
         ""},
        {"failed with a message: the note",
         std::nullopt,
         0,
         1,
         {completed(MAPPING_TEST,
                    TestResult::failed_with_message("panicked after reporting success"),
                    "printed\n")},
         milliseconds(20),
         false,
         with_names("\n"
                    "running 1 test\n"
                    "test {M} ... FAILED\n"
                    "\n"
                    "failures:\n"
                    "\n"
                    "---- {M} stdout ----\n"
                    "printed\n"
                    "note: panicked after reporting success\n"
                    "\n"
                    "failures:\n"
                    "    {M}\n"
                    "\n"
                    "test result: FAILED. 0 passed; 1 failed; 0 ignored; 0 "
                    "measured; 0 filtered out; finished in 0.02s\n"
                    "\n"),
         with_names("failed: panicked after reporting success {M}\n")},
        {"failed with a message after a failure text, the note after it",
         std::nullopt,
         0,
         2,
         {completed(MAPPING_TEST, TestResult::ok()),
          completed(CHANGES_TEST,
                    TestResult::failed_with_message("panicked after reporting success"),
                    failure_output(CHANGES_NAME))},
         milliseconds(30),
         false,
         with_names("\nrunning 2 tests\n"
                    "test {M} ... ok\n"
                    "test {C} ... FAILED\n"
                    "\nfailures:\n"
                    "\n---- {C} stdout ----\n") +
             failure_output(CHANGES_NAME) +
             with_names("note: panicked after reporting success\n"
                        "\nfailures:\n"
                        "    {C}\n"
                        "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; "
                        "0 measured; 0 filtered out; finished in 0.03s\n\n"),
         with_names("ok {M}\n"
                    "failed: panicked after reporting success {C}\n")},
        // No "failures" section: that list is empty.
        {"time limit exceeded",
         ensure_time,
         0,
         2,
         {completed(MAPPING_TEST, TestResult::time_limit_exceeded(), "", milliseconds(1250)),
          completed(CHANGES_TEST, TestResult::ok(), "", milliseconds(12))},
         milliseconds(1300),
         false,
         with_names("\n"
                    "running 2 tests\n"
                    "test {M} ... FAILED (time limit exceeded) <1.250s>\n"
                    "test {C} ... ok <0.012s>\n"
                    "\n"
                    "failures (time limit exceeded):\n"
                    "\n"
                    "failures (time limit exceeded):\n"
                    "    {M}\n"
                    "\n"
                    "test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 "
                    "measured; 0 filtered out; finished in 1.30s\n"
                    "\n"),
         with_names("failed (time limit exceeded) {M} <1.250s>\n"
                    "ok {C} <0.012s>\n")},
        {"both failure sections in order",
         TestTimeOptions{},
         0,
         2,
         {completed(CHANGES_TEST, TestResult::time_limit_exceeded(), "slow\n"),
          completed(MAPPING_TEST, TestResult::failed(), "boom\n")},
         milliseconds(1),
         false,
         with_names("\n"
                    "running 2 tests\n"
                    "test {C} ... FAILED (time limit exceeded)\n"
                    "test {M} ... FAILED\n"
                    "\n"
                    "failures:\n"
                    "\n"
                    "---- {M} stdout ----\n"
                    "boom\n"
                    "\n"
                    "\n"
                    "failures:\n"
                    "    {M}\n"
                    "\n"
                    "failures (time limit exceeded):\n"
                    "\n"
                    "---- {C} stdout ----\n"
                    "slow\n"
                    "\n"
                    "\n"
                    "failures (time limit exceeded):\n"
                    "    {C}\n"
                    "\n"
                    "test result: FAILED. 0 passed; 2 failed; 0 ignored; 0 "
                    "measured; 0 filtered out; finished in 0.00s\n"
                    "\n"),
         with_names("failed (time limit exceeded) {C}\n"
                    "failed {M}\n")},
        {"flaky tests: their lines say so, and their section comes before the summary",
         std::nullopt,
         0,
         3,
         {passed_on_try(MAPPING_TEST, 3), completed({.name = "a"}, TestResult::ok()),
          passed_on_try(CHANGES_TEST, 2)},
         milliseconds(1),
         true,
         with_names("\n"
                    "running 3 tests\n"
                    "test {M} ... ok (flaky: passed on try 3)\n"
                    "test a ... ok\n"
                    "test {C} ... ok (flaky: passed on try 2)\n"
                    "\n"
                    "flaky tests:\n"
                    "    {M} (passed on try 3)\n"
                    "    {C} (passed on try 2)\n"
                    "\n"
                    "test result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
                    "finished in 0.00s\n"
                    "\n"),
         with_names("ok {M}\nok a\nok {C}\n")},
        {"invalid UTF-8 in the output shows replacements",
         std::nullopt,
         0,
         1,
         {completed({.name = "t"}, TestResult::failed(), "caf\xe9 \xf0\x9f!\n")},
         milliseconds(1),
         false,
         "\nrunning 1 test\ntest t ... FAILED\n"
         "\nfailures:\n\n---- t stdout ----\ncaf\xef\xbf\xbd \xef\xbf\xbd!\n\n"
         "\nfailures:\n    t\n"
         "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
         "finished in 0.00s\n\n",
         "failed t\n"},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        MemorySink log;
        // Without a terminal the colours are off, so the rows can hold plain text. Parallel mode
        // makes no difference to that text, as SerialModeWritesTheNameAtStart shows.
        PrettyWriter writer(sink, nullptr, true, c.time_options);
        RunReporter reporter(writer, &log, false);
        // Told to the reporter before the run starts. The number comes out only in the summary: 2
        // gives "2 filtered out" there, while the header still says "running 0 tests".
        reporter.filtered_out(c.filtered_out);
        // A failed ASSERT leaves the whole test, so later rows are not run. The label tells which
        // row it was.
        ASSERT_TRUE(reporter.run_start(c.count, std::nullopt).has_value()) << c.label;
        for (const CompletedTest& test : c.results) {
            ASSERT_TRUE(reporter.test_start(test.desc).has_value()) << c.label;
            ASSERT_TRUE(reporter.test_result(test).has_value()) << c.label;
        }
        const auto verdict = reporter.run_finish(c.elapsed);
        // Two separate questions: whether the report could be written, and then whether the run
        // passed. The value may be read only after the first is settled.
        ASSERT_TRUE(verdict.has_value()) << c.label;
        EXPECT_EQ(*verdict, c.success) << c.label;
        EXPECT_EQ(sink.text(), c.text) << c.label;
        EXPECT_EQ(log.text(), c.log) << c.label;
    }
}

// Runs the same events with colour on and off and compares them write by write, so a colour change
// that moves or a write that is split shows up even where the joined text stays the same.
TEST(PrettyWriter, SecondTestFailsPieceByPiece) {
    RecordingTerminal terminal;
    // The terminal is passed twice: as the sink for the text and as the target of the colour
    // changes. Both end up in one recording, which fixes their order relative to each other.
    PrettyWriter writer(terminal, &terminal, true, std::nullopt);
    const auto verdict = second_test_fails(writer);
    ASSERT_TRUE(verdict.has_value());
    EXPECT_FALSE(*verdict);
    EXPECT_EQ(terminal.events(), second_test_fails_pieces(true).events());

    // Colour off: the same text, with no colour change at all.
    MemorySink sink;
    PrettyWriter plain_writer(sink, nullptr, true, std::nullopt);
    ASSERT_TRUE(second_test_fails(plain_writer).has_value());
    EXPECT_EQ(sink.events(), second_test_fails_pieces(false).events());
    // Ties the two runs together: colour may add markers but must not change a single character of
    // the text.
    EXPECT_EQ(sink.text(), without_colors(terminal.text()));
}

// The writer is driven directly, without a reporter, so that its output can be read between the
// start of a test and its result.
TEST(PrettyWriter, SerialModeWritesTheNameAtStart) {
    RecordingTerminal terminal;
    PrettyWriter writer(terminal, &terminal, false, std::nullopt);
    ASSERT_TRUE(writer.on_run_start(2, std::nullopt).has_value());
    // Stays at its initial state for all the calls. The result lines come out right regardless, so
    // they don't depend on the counts.
    const RunTally tally;
    ASSERT_TRUE(writer.on_test_start(MAPPING_TEST).has_value());
    // The name is on screen before the test ends.
    EXPECT_EQ(terminal.text(), with_names("\n"
                                          "running 2 tests\n"
                                          "test {M} ... "));
    ASSERT_TRUE(
        writer.on_test_result(completed(MAPPING_TEST, TestResult::ok()), tally).has_value());
    ASSERT_TRUE(writer.on_test_start(CHANGES_TEST).has_value());
    ASSERT_TRUE(
        writer.on_test_result(completed(CHANGES_TEST, TestResult::ok()), tally).has_value());
    // Here the names are plain pieces, written on their own at the start, whereas the parallel
    // expectation below joins them to the result with add.
    EXPECT_EQ(terminal.events(), ExpectedPieces(true)
                                     .plain("\nrunning 2 tests\n")
                                     .plain(with_names("test {M} ... "))
                                     .add_colored("ok", color_green)
                                     .plain("\n")
                                     .plain(with_names("test {C} ... "))
                                     .add_colored("ok", color_green)
                                     .plain("\n")
                                     .events());

    // Parallel mode: nothing at start, and the same text in the end.
    RecordingTerminal parallel_terminal;
    PrettyWriter parallel(parallel_terminal, &parallel_terminal, true, std::nullopt);
    ASSERT_TRUE(parallel.on_run_start(2, std::nullopt).has_value());
    // Two starts in a row with no result between them: names written at this point would run
    // together on one unfinished line, so the text must still be just the header.
    ASSERT_TRUE(parallel.on_test_start(MAPPING_TEST).has_value());
    ASSERT_TRUE(parallel.on_test_start(CHANGES_TEST).has_value());
    EXPECT_EQ(parallel_terminal.text(), "\nrunning 2 tests\n");
    ASSERT_TRUE(
        parallel.on_test_result(completed(MAPPING_TEST, TestResult::ok()), tally).has_value());
    ASSERT_TRUE(
        parallel.on_test_result(completed(CHANGES_TEST, TestResult::ok()), tally).has_value());
    // The modes differ in when the name is written, not in the final text. The check of events
    // after this one covers the difference in the writes.
    EXPECT_EQ(parallel_terminal.text(), terminal.text());
    EXPECT_EQ(parallel_terminal.events(), ExpectedPieces(true)
                                              .plain("\nrunning 2 tests\n")
                                              .add(with_names("test {M} ... "))
                                              .add_colored("ok", color_green)
                                              .plain("\n")
                                              .add(with_names("test {C} ... "))
                                              .add_colored("ok", color_green)
                                              .plain("\n")
                                              .events());
}

// With colour off a result line goes out with one write and one flush, so that
// a reader of a pipe wakes once per line and output of tests printing on their
// own never lands inside it; in serial mode the name has gone out at the start.
TEST(PrettyWriter, EachResultLineIsOneWrite) {
    TestTimeOptions times;
    // Limits low enough that the 5 ms rows lie past both of them. On a terminal that time would be
    // coloured, which needs separate writes; with colour off it must stay inside the single line.
    times.unit = {milliseconds(1), milliseconds(2)};
    // The test type picks the limits that apply, so it has to be unit for the values set above to
    // count.
    const TestDescriptor slow = {.name = "slow", .test_type = TestType::unit};
    const TestDescriptor skipped = {.name = "skipped", .ignore = true, .ignore_message = "later"};
    struct Case {
        const char* label;
        bool is_parallel;
        TestDescriptor desc;
        TestResult result;
        std::optional<Duration> exec_time;
        // The events in order, with "<flush>" as an entry of its own. A parallel row has one text
        // and one flush, a serial row two of each: the name at the start, then the rest of the
        // line.
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"parallel, ok",
         true,
         MAPPING_TEST,
         TestResult::ok(),
         std::nullopt,
         {with_names("test {M} ... ok\n"), "<flush>"}},
        {"parallel, failed with a coloured time",
         true,
         slow,
         TestResult::failed(),
         milliseconds(5),
         {"test slow ... FAILED <0.005s>\n", "<flush>"}},
        {"parallel, ignored with a message",
         true,
         skipped,
         TestResult::ignored("later"),
         std::nullopt,
         {"test skipped ... ignored, later\n", "<flush>"}},
        // The descriptor is as declared: the mode shows as the serial line
        // shows it, written when the test started.
        {"parallel, a should_panic test that skipped itself at run time",
         true,
         {.name = "must_fail", .should_panic = ShouldPanic::yes()},
         TestResult::ignored("offline"),
         std::nullopt,
         {"test must_fail - should panic ... ignored, offline\n", "<flush>"}},
        {"serial, the same test",
         false,
         {.name = "must_fail", .should_panic = ShouldPanic::yes()},
         TestResult::ignored("offline"),
         std::nullopt,
         {"test must_fail - should panic ... ", "<flush>", "ignored, offline\n", "<flush>"}},
        {"serial, over its time limit",
         false,
         slow,
         TestResult::time_limit_exceeded(),
         milliseconds(5),
         {"test slow ... ", "<flush>", "FAILED (time limit exceeded) <0.005s>\n", "<flush>"}},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        PrettyWriter writer(sink, nullptr, c.is_parallel, times);
        // Called in both modes, as in a real run. In parallel mode it must leave no event, or the
        // expected list would not begin with the full line. There is no run start, hence no header
        // in the lists.
        ASSERT_TRUE(writer.on_test_start(c.desc).has_value()) << c.label;
        ASSERT_TRUE(writer.on_test_result(completed(c.desc, c.result, "", c.exec_time), RunTally{})
                        .has_value())
            << c.label;
        EXPECT_EQ(sink.events(), c.expected) << c.label;
    }
}

// Covers the singular for a count of 1 and the seed, which is added in brackets only when there is
// one.
TEST(PrettyWriter, RunHeaders) {
    struct Case {
        std::uint64_t count;
        std::optional<std::uint64_t> seed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {1, std::nullopt, "\nrunning 1 test\n"},
        {2, 7, "\nrunning 2 tests (shuffle seed: 7)\n"},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        PrettyWriter writer(sink, nullptr, true, std::nullopt);
        ASSERT_TRUE(writer.on_run_start(c.count, c.seed).has_value());
        // Compared by events, so the header with its leading empty line and the seed has to be one
        // piece.
        EXPECT_EQ(sink.events(), ExpectedPieces(false).plain(c.expected).events());
    }
}

// The section of successes comes after the result lines and before the summary. It has the heading
// twice, first over the output blocks and then over the names, and both are there even if no test
// printed anything.
TEST(PrettyWriter, ShowOutputListsSuccesses) {
    struct Case {
        std::string mapping_output;
        std::string changes_output;
        std::string section;
    };
    // A test with empty output gets no block but is still named. "changes said\n" leaves an empty
    // line after its block, while "mapping said" has no newline and just gets its line ended.
    const std::vector<Case> cases = {
        {"", "",
         with_names("\n"
                    "successes:\n"
                    "\n"
                    "successes:\n"
                    "    {M}\n"
                    "    {C}\n")},
        // Blocks in result order, names sorted.
        {"", "changes said\n",
         with_names("\n"
                    "successes:\n"
                    "\n"
                    "---- {C} stdout ----\n"
                    "changes said\n"
                    "\n"
                    "\n"
                    "successes:\n"
                    "    {M}\n"
                    "    {C}\n")},
        {"mapping said", "changes said\n",
         with_names("\n"
                    "successes:\n"
                    "\n"
                    "---- {C} stdout ----\n"
                    "changes said\n"
                    "\n"
                    "---- {M} stdout ----\n"
                    "mapping said\n"
                    "\n"
                    "successes:\n"
                    "    {M}\n"
                    "    {C}\n")},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        PrettyWriter writer(sink, nullptr, true, std::nullopt);
        // The last argument turns on the listing of successes. It belongs to the reporter; the
        // writer is built as in the other tests.
        RunReporter reporter(writer, nullptr, true);
        ASSERT_TRUE(reporter.run_start(2, std::nullopt).has_value());
        // The result for {C} comes first although {M} sorts before it. This makes the two orders
        // differ: blocks follow the results, names are sorted. With the results swapped, the test
        // could not tell one order from the other.
        ASSERT_TRUE(
            reporter.test_result(completed(CHANGES_TEST, TestResult::ok(), c.changes_output))
                .has_value());
        ASSERT_TRUE(
            reporter.test_result(completed(MAPPING_TEST, TestResult::ok(), c.mapping_output))
                .has_value());
        ASSERT_TRUE(reporter.run_finish(milliseconds(1)).has_value());
        EXPECT_EQ(sink.text(),
                  with_names("\n"
                             "running 2 tests\n"
                             "test {C} ... ok\n"
                             "test {M} ... ok\n") +
                      c.section +
                      "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered "
                      "out; finished in 0.00s\n\n");
    }
}

// Checks the word and the colour for each kind of result: 2 for ok, 1 for both kinds of failure
// and 3 for ignored. The status and the reason come from the result, whatever the descriptor
// declares.
TEST(PrettyWriter, StatusWordsAndColours) {
    const TestDescriptor plain_desc = {.name = "t"};
    const TestDescriptor ignored_desc = {.name = "t", .ignore = true};
    const TestDescriptor message_desc = {.name = "t", .ignore = true, .ignore_message = "slow"};
    // Has a message but is not marked as ignored, so that "declared" turning up in a line would
    // show the reason being taken from the wrong place.
    const TestDescriptor declared_desc = {.name = "t", .ignore_message = "declared"};
    struct Case {
        TestDescriptor desc;
        TestResult result;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {plain_desc, TestResult::ok(), "test t ... <fg 2>ok<reset>\n"},
        {plain_desc, TestResult::failed(), "test t ... <fg 1>FAILED<reset>\n"},
        {plain_desc, TestResult::failed_with_message("m"), "test t ... <fg 1>FAILED<reset>\n"},
        {plain_desc, TestResult::time_limit_exceeded(),
         "test t ... <fg 1>FAILED (time limit exceeded)<reset>\n"},
        {ignored_desc, TestResult::ignored(), "test t ... <fg 3>ignored<reset>\n"},
        {message_desc, TestResult::ignored("slow"), "test t ... <fg 3>ignored, slow<reset>\n"},
        // The reason is the result's (a skip's at run time), not the descriptor's.
        {declared_desc, TestResult::ignored("skipped"),
         "test t ... <fg 3>ignored, skipped<reset>\n"},
        {declared_desc, TestResult::ignored(), "test t ... <fg 3>ignored<reset>\n"},
        // --bench without --test: not ignored by the flag, yet reported ignored.
        {plain_desc, TestResult::ignored(), "test t ... <fg 3>ignored<reset>\n"},
    };
    for (const auto& c : cases) {
        RecordingTerminal terminal;
        PrettyWriter writer(terminal, &terminal, true, std::nullopt);
        // A result with no start before it is enough in parallel mode, since the name is written
        // together with the result.
        ASSERT_TRUE(writer.on_test_result(completed(c.desc, c.result), RunTally{}).has_value());
        EXPECT_EQ(terminal.text(), c.expected);
    }
}

// Checks the colour of the time on both sides of the two limits: plain below the first, colour 3
// from the first on, colour 1 from the second on. A time equal to a limit already counts as having
// reached it.
TEST(PrettyWriter, TimePieceColours) {
    TestTimeOptions options;
    // Only the unit limits are replaced. The integration and unknown rows rely on the defaults,
    // whose steps show at 500 ms and 1 s, and at 60 s and 120 s.
    options.unit = {milliseconds(10), milliseconds(20)};
    const TestDescriptor integration = {.name = "t", .test_type = TestType::integration};
    const TestDescriptor unit = {.name = "t", .test_type = TestType::unit};
    const TestDescriptor unknown = {.name = "t", .test_type = TestType::unknown};
    struct Case {
        TestDescriptor desc;
        Duration time;
        std::string piece;
    };
    // The choice of colour uses the exact time, not the printed one: 10 ms less 1 ns is printed as
    // 0.010s, just like 10 ms, yet stays plain. The space before the "<" is part of the coloured
    // piece.
    const std::vector<Case> cases = {
        {integration, milliseconds(499), " <0.499s>"},
        {integration, milliseconds(500), "<fg 3> <0.500s><reset>"},
        {integration, milliseconds(999), "<fg 3> <0.999s><reset>"},
        {integration, milliseconds(1000), "<fg 1> <1.000s><reset>"},
        {unit, milliseconds(10) - nanoseconds(1), " <0.010s>"},
        {unit, milliseconds(10), "<fg 3> <0.010s><reset>"},
        {unit, milliseconds(20), "<fg 1> <0.020s><reset>"},
        {unknown, seconds(59), " <59.000s>"},
        {unknown, seconds(60), "<fg 3> <60.000s><reset>"},
        {unknown, seconds(120), "<fg 1> <120.000s><reset>"},
    };
    for (const auto& c : cases) {
        RecordingTerminal terminal;
        PrettyWriter writer(terminal, &terminal, true, options);
        ASSERT_TRUE(
            writer.on_test_result(completed(c.desc, TestResult::ok(), "", c.time), RunTally{})
                .has_value());
        // The status keeps its own colour: a test far over the limits is still a green ok, because
        // passing a limit here affects the time piece alone.
        EXPECT_EQ(terminal.text(), "test t ... <fg 2>ok<reset>" + c.piece + "\n");

        // Colour off: the time piece is plain.
        MemorySink sink;
        PrettyWriter plain_writer(sink, nullptr, true, options);
        ASSERT_TRUE(
            plain_writer.on_test_result(completed(c.desc, TestResult::ok(), "", c.time), RunTally{})
                .has_value());
        EXPECT_EQ(sink.text(), without_colors(terminal.text()));
    }
}

// The time is printed only if the writer has time options and the result has a time. The first two
// parts take away one of them each and expect the bare line; the third has both.
TEST(PrettyWriter, TimePieceNeedsOptionsAndTime) {
    const TestDescriptor desc = {.name = "t", .test_type = TestType::integration};
    MemorySink without_options;
    PrettyWriter no_options(without_options, nullptr, true, std::nullopt);
    ASSERT_TRUE(
        no_options
            .on_test_result(completed(desc, TestResult::ok(), "", milliseconds(12)), RunTally{})
            .has_value());
    EXPECT_EQ(without_options.text(), "test t ... ok\n");

    MemorySink without_time;
    PrettyWriter no_time(without_time, nullptr, true, TestTimeOptions{});
    ASSERT_TRUE(no_time.on_test_result(completed(desc, TestResult::ok()), RunTally{}).has_value());
    EXPECT_EQ(without_time.text(), "test t ... ok\n");

    MemorySink with_both;
    // Default options are enough to turn the times on; no limit has to be set.
    PrettyWriter both(with_both, nullptr, true, TestTimeOptions{});
    ASSERT_TRUE(
        both.on_test_result(completed(desc, TestResult::failed(), "", milliseconds(12)), RunTally{})
            .has_value());
    // The whole line with one write.
    EXPECT_EQ(with_both.events(),
              ExpectedPieces(false).plain("test t ... FAILED <0.012s>\n").events());
}

// The notice is a full line of its own with a fixed text; no duration is passed in. No start comes
// before it, and nothing is left open for a later result to finish.
TEST(PrettyWriter, TimeoutLine) {
    MemorySink sink;
    PrettyWriter writer(sink, nullptr, true, std::nullopt);
    ASSERT_TRUE(writer.on_test_timeout(CHANGES_TEST).has_value());
    EXPECT_EQ(sink.events(),
              ExpectedPieces(false)
                  .plain(with_names("test {C} has been running for over 60 seconds\n"))
                  .events());
}

// With no tests the count line stands alone, without the empty line that otherwise separates it
// from the names. Both numbers are printed even when they are 0, and 1 gives the singular "test".
TEST(PrettyWriter, Listing) {
    MemorySink empty;
    PrettyWriter empty_writer(empty, nullptr, false, std::nullopt);
    ASSERT_TRUE(list_tests(empty_writer, {}, nullptr).has_value());
    EXPECT_EQ(empty.events(), ExpectedPieces(false).plain("0 tests, 0 benchmarks\n").events());

    const TestDescriptor tests[] = {MAPPING_TEST, CHANGES_TEST};
    MemorySink sink;
    PrettyWriter writer(sink, nullptr, false, std::nullopt);
    ASSERT_TRUE(list_tests(writer, tests, nullptr).has_value());
    EXPECT_EQ(sink.events(), ExpectedPieces(false)
                                 .plain(with_names("{M}: test\n"))
                                 .plain(with_names("{C}: test\n"))
                                 .plain("\n")
                                 .plain("2 tests, 0 benchmarks\n")
                                 .events());

    MemorySink one;
    PrettyWriter one_writer(one, nullptr, false, std::nullopt);
    // An ignored test is listed and counted like any other, and nothing in its line marks it as
    // ignored.
    const TestDescriptor ignored[] = {{.name = "only", .ignore = true}};
    ASSERT_TRUE(list_tests(one_writer, ignored, nullptr).has_value());
    EXPECT_EQ(one.text(), "only: test\n\n1 test, 0 benchmarks\n");
}

// with_test_type adds the type from the descriptor after "test" on the name lines. The empty line
// and the count line stay as in the plain listing, so the count doesn't split by type.
TEST(PrettyWriter, ListingWithTestTypesKeepsTheCountLine) {
    const TestDescriptor tests[] = {MAPPING_TEST, CHANGES_TEST};
    MemorySink sink;
    PrettyWriter writer(sink, nullptr, false, std::nullopt, ListLine::with_test_type);
    ASSERT_TRUE(list_tests(writer, tests, nullptr).has_value());
    EXPECT_EQ(sink.text(), with_names("{M}: test integration\n{C}: test integration\n\n"
                                      "2 tests, 0 benchmarks\n"));
}

}  // namespace
}  // namespace test_runner
