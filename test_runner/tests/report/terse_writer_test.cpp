/*
 * Checks the exact output of TerseWriter: one mark for a finished test that did not fail, a
 * progress piece once a line holds 87 marks, a separate line for a failure, then the sections and
 * the summary. Some tests go through RunReporter, calling run_start, test_result for each test and
 * run_finish in that order. Others call the writer's own hooks with an empty tally, which isolates
 * the column and the count that the writer keeps itself. Comparing the text checks what a reader
 * sees, while comparing events also checks how the output is cut into pieces and coloured.
 */
#include "report/terse_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/sinks.hpp"
#include "recording_terminal.hpp"
#include "report/run_reporter.hpp"
#include "report_fixtures.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;

// The braces follow the member order of CompletedTest, with the time before the output. The
// parameters have them the other way round, so a row can give an output and leave out the time.
CompletedTest completed(const TestDescriptor& desc, TestResult result, std::string output = {},
                        std::optional<Duration> exec_time = std::nullopt) {
    return {desc, std::move(result), exec_time, std::move(output)};
}

// Measured and filtered out are fixed at 0, so this fits only runs without either. The leading
// newline ends an open line of marks; after a section, which has already ended its last line, it
// gives a blank line instead.
std::string summary(std::string_view verdict, std::string_view counts, std::string_view time) {
    return "\ntest result: " + std::string(verdict) + ". " + std::string(counts) +
           "; 0 measured; 0 filtered out; finished in " + std::string(time) + "\n\n";
}

// 200 marks split into 87 + 87 + 26. The two full lines end with the running count, 87 and then
// 174, while the last 26 get no progress piece because their line never fills; the newline that
// opens the summary ends it.
TEST(TerseWriter, TwoHundredPassingTests) {
    MemorySink sink;
    TerseWriter writer(sink, nullptr, true);
    RunReporter reporter(writer, nullptr, false);
    ASSERT_TRUE(reporter.run_start(200, std::nullopt).has_value());
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(reporter.test_result(completed({.name = "t"}, TestResult::ok())).has_value());
    }
    const auto verdict = reporter.run_finish(milliseconds(40));
    ASSERT_TRUE(verdict.has_value());
    EXPECT_TRUE(*verdict);
    EXPECT_EQ(sink.text(), "\nrunning 200 tests\n" + std::string(87, '.') + " 87/200\n" +
                               std::string(87, '.') + " 174/200\n" + std::string(26, '.') +
                               summary("ok", "200 passed; 0 failed; 0 ignored", "0.04s"));
}

// Run with 88 tests so that exactly one mark follows the full line. The tally passed is the same
// empty one on each call, so the 87 in the progress piece can only come from the writer's own
// count.
TEST(TerseWriter, MarksAndProgressInColour) {
    RecordingTerminal terminal;
    TerseWriter writer(terminal, &terminal, false);
    ASSERT_TRUE(writer.on_run_start(88, std::nullopt).has_value());
    // The reason stands only in the descriptor here. The expected output has a bare "i", so a mark
    // does not show it.
    const TestDescriptor ignored = {.name = "i", .ignore = true, .ignore_message = "later"};
    for (int i = 0; i < 86; ++i) {
        ASSERT_TRUE(writer.on_test_result(completed({.name = "t"}, TestResult::ok()), RunTally{})
                        .has_value());
    }
    // Remembering the number of pieces written so far lets the check below look at the 87th result
    // alone, without the 86 coloured marks before it.
    const std::size_t before_last = terminal.events().size();
    ASSERT_TRUE(
        writer.on_test_result(completed(ignored, TestResult::ignored()), RunTally{}).has_value());
    // The cast makes the offset signed, as iterator arithmetic expects.
    std::vector<std::string> last(terminal.events().begin() + static_cast<long>(before_last),
                                  terminal.events().end());
    // The 87th mark is followed by the progress piece.
    EXPECT_EQ(last, ExpectedPieces(true).colored("i", color_yellow).plain(" 87/88\n").events());
    ASSERT_TRUE(
        writer.on_test_result(completed({.name = "t"}, TestResult::ok()), RunTally{}).has_value());
    // The whole text shows that each mark sets and resets its own colour, even between equal
    // neighbours, that the progress piece is uncoloured, and that the 88th mark starts a new line
    // without a second progress piece.
    EXPECT_EQ(
        terminal.text(), "\nrunning 88 tests\n" + [] {
            std::string marks;
            for (int i = 0; i < 86; ++i)
                marks += "<fg 2>.<reset>";
            return marks;
        }() + "<fg 3>i<reset> 87/88\n<fg 2>.<reset>");
}

// A failure needs a line to itself. The two marks before it leave a line open, so the writer
// closes that line with " 2/4", which counts the tests before the failure and not the failure
// itself, and then writes the name and the coloured word.
TEST(TerseWriter, FailureAfterTwoPasses) {
    RecordingTerminal terminal;
    TerseWriter writer(terminal, &terminal, true);
    RunReporter reporter(writer, nullptr, false);
    ASSERT_TRUE(reporter.run_start(4, std::nullopt).has_value());
    ASSERT_TRUE(reporter.test_result(completed({.name = "a"}, TestResult::ok())).has_value());
    ASSERT_TRUE(reporter.test_result(completed({.name = "b"}, TestResult::ok())).has_value());
    ASSERT_TRUE(reporter.test_result(completed({.name = "c"}, TestResult::failed(), "out c\n"))
                    .has_value());
    // A pass after the failure shows that marks start again on a fresh line. That line is still
    // open at the end of the run, and the newline before "failures:" closes it.
    ASSERT_TRUE(reporter.test_result(completed({.name = "d"}, TestResult::ok())).has_value());
    const auto verdict = reporter.run_finish(milliseconds(1));
    ASSERT_TRUE(verdict.has_value());
    EXPECT_FALSE(*verdict);
    EXPECT_EQ(terminal.events(),
              ExpectedPieces(true)
                  .plain("\nrunning 4 tests\n")
                  .colored(".", color_green)
                  .colored(".", color_green)
                  .plain(" 2/4\n")
                  .add("c --- ")
                  .add_colored("FAILED", color_red)
                  .plain("\n")
                  .colored(".", color_green)
                  .plain("\nfailures:\n\n---- c stdout ----\nout c\n\n\nfailures:\n    c\n")
                  .plain("\ntest result: ")
                  .colored("FAILED", color_red)
                  .plain(". 3 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out")
                  .plain("; finished in 0.00s")
                  .plain("\n\n")
                  .events());
}

// Whole runs through the reporter, each a row: what the writer prints from the
// first event to the verdict.
TEST(TerseWriter, WholeRuns) {
    // One row is one whole run. The results are fed in the order given, which need not be the
    // order in which the sections list them.
    struct Case {
        const char* label;
        bool show_output;
        std::uint64_t count;
        std::vector<CompletedTest> results;
        Duration elapsed;
        // The verdict that run_finish is expected to return, separate from the word in the
        // summary, which is part of the text.
        bool success;
        // Everything the run prints. In rows that use with_names, {M} and {C} stand for the names
        // of MAPPING_TEST and CHANGES_TEST.
        std::string text;
    };
    // A failure that comes first has no open line to close, so no progress piece precedes it;
    // after one pass, " 1/2" does. The successes row finishes {C} before {M} but lists {M} first,
    // so the list does not follow completion order, and only {C}, which printed something, gets an
    // output block. A test over its time limit makes the run fail and leaves the failures section
    // without a name. In the UTF-8 row, \xc3 opens a two-byte sequence that "(" cannot continue,
    // so that byte alone becomes U+FFFD and the "(" stays.
    const std::vector<Case> cases = {
        // Captured output empty: the failures section holds only the names.
        {"a failure as the first result",
         false,
         2,
         {completed(MAPPING_TEST, TestResult::failed()),
          completed(CHANGES_TEST, TestResult::failed())},
         milliseconds(1),
         false,
         with_names("\n"
                    "running 2 tests\n"
                    "{M} --- FAILED\n"
                    "{C} --- FAILED\n"
                    "\n"
                    "failures:\n"
                    "\n"
                    "failures:\n"
                    "    {M}\n"
                    "    {C}\n") +
             summary("FAILED", "0 passed; 2 failed; 0 ignored", "0.00s")},
        {"the successes section",
         true,
         2,
         {completed(CHANGES_TEST, TestResult::ok(), "said\n"),
          completed(MAPPING_TEST, TestResult::ok())},
         milliseconds(1),
         true,
         with_names("\n"
                    "running 2 tests\n"
                    "..\n"
                    "successes:\n"
                    "\n"
                    "---- {C} stdout ----\n"
                    "said\n"
                    "\n"
                    "\n"
                    "successes:\n"
                    "    {M}\n"
                    "    {C}\n") +
             summary("ok", "2 passed; 0 failed; 0 ignored", "0.00s")},
        {"time limit exceeded: counted, not listed",
         false,
         2,
         {completed(MAPPING_TEST, TestResult::ok()),
          completed(CHANGES_TEST, TestResult::time_limit_exceeded(), "", milliseconds(1500))},
         milliseconds(1600),
         false,
         with_names("\n"
                    "running 2 tests\n"
                    ". 1/2\n"
                    "{C} --- FAILED\n"
                    "\n"
                    "failures:\n"
                    "\n"
                    "failures:\n") +
             summary("FAILED", "1 passed; 1 failed; 0 ignored", "1.60s")},
        {"flaky tests: a mark each, and their section before the summary, names in order",
         false,
         3,
         {passed_on_try(MAPPING_TEST, 3), completed({.name = "a"}, TestResult::ok()),
          passed_on_try(CHANGES_TEST, 2)},
         milliseconds(1),
         true,
         with_names("\n"
                    "running 3 tests\n"
                    "...\n"
                    "flaky tests:\n"
                    "    {M} (passed on try 3)\n"
                    "    {C} (passed on try 2)\n") +
             summary("ok", "3 passed; 0 failed; 0 ignored", "0.00s")},
        {"a flaky test beside a failure: the flaky section after the failures",
         false,
         2,
         {passed_on_try(MAPPING_TEST, 2), completed(CHANGES_TEST, TestResult::failed(), "boom\n")},
         milliseconds(1),
         false,
         with_names("\n"
                    "running 2 tests\n"
                    ". 1/2\n"
                    "{C} --- FAILED\n"
                    "\n"
                    "failures:\n"
                    "\n"
                    "---- {C} stdout ----\n"
                    "boom\n"
                    "\n"
                    "\n"
                    "failures:\n"
                    "    {C}\n"
                    "\n"
                    "flaky tests:\n"
                    "    {M} (passed on try 2)\n") +
             summary("FAILED", "1 passed; 1 failed; 0 ignored", "0.00s")},
        {"invalid UTF-8 in a failure's output",
         false,
         1,
         {completed({.name = "t"}, TestResult::failed(), "\xc3(\n")},
         milliseconds(1),
         false,
         "\nrunning 1 test\nt --- FAILED\n"
         "\nfailures:\n\n---- t stdout ----\n\xef\xbf\xbd(\n\n\nfailures:\n    t\n" +
             summary("FAILED", "0 passed; 1 failed; 0 ignored", "0.00s")},
    };
    for (const auto& c : cases) {
        // A new sink, writer and reporter for each row, since counts, column and collected
        // failures would otherwise carry over into the next run.
        MemorySink sink;
        TerseWriter writer(sink, nullptr, true);
        RunReporter reporter(writer, nullptr, c.show_output);
        ASSERT_TRUE(reporter.run_start(c.count, std::nullopt).has_value()) << c.label;
        for (const CompletedTest& test : c.results)
            ASSERT_TRUE(reporter.test_result(test).has_value()) << c.label;
        const auto verdict = reporter.run_finish(c.elapsed);
        ASSERT_TRUE(verdict.has_value()) << c.label;
        EXPECT_EQ(*verdict, c.success) << c.label;
        EXPECT_EQ(sink.text(), c.text) << c.label;
    }
}

// The progress piece has two separate numbers behind it. The failure takes no place in the line of
// marks, so 87 passes are still needed to fill it, but it does count as a finished test: 1 + 87
// gives 88/90.
TEST(TerseWriter, FailureCountsTowardsProgress) {
    MemorySink sink;
    TerseWriter writer(sink, nullptr, true);
    ASSERT_TRUE(writer.on_run_start(90, std::nullopt).has_value());
    ASSERT_TRUE(writer.on_test_result(completed({.name = "f"}, TestResult::failed()), RunTally{})
                    .has_value());
    for (int i = 0; i < 87; ++i) {
        ASSERT_TRUE(writer.on_test_result(completed({.name = "t"}, TestResult::ok()), RunTally{})
                        .has_value());
    }
    EXPECT_EQ(sink.text(),
              "\nrunning 90 tests\nf --- FAILED\n" + std::string(87, '.') + " 88/90\n");
}

// The timeout notice follows the two open marks directly and ends with a newline, yet the column
// is not reset. The next line therefore fills after 85 marks, since 2 + 85 = 87. A writer that
// restarted the column would print no progress piece here at all.
TEST(TerseWriter, TimeoutKeepsTheColumn) {
    MemorySink sink;
    TerseWriter writer(sink, nullptr, true);
    ASSERT_TRUE(writer.on_run_start(100, std::nullopt).has_value());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(writer.on_test_result(completed({.name = "t"}, TestResult::ok()), RunTally{})
                        .has_value());
    }
    ASSERT_TRUE(writer.on_test_timeout({.name = "slow"}).has_value());
    for (int i = 0; i < 85; ++i) {
        ASSERT_TRUE(writer.on_test_result(completed({.name = "t"}, TestResult::ok()), RunTally{})
                        .has_value());
    }
    EXPECT_EQ(sink.text(),
              "\nrunning 100 tests\n..test slow has been running for over 60 seconds\n" +
                  std::string(85, '.') + " 87/100\n");
}

// The start of a test leaves no piece, and the two seconds given as its time do not show up.
// Comparing events rather than text would also reveal an empty piece.
TEST(TerseWriter, WritesNothingAtStartAndNoTimePiece) {
    MemorySink sink;
    TerseWriter writer(sink, nullptr, false);
    ASSERT_TRUE(writer.on_test_start(MAPPING_TEST).has_value());
    ASSERT_TRUE(
        writer
            .on_test_result(completed(MAPPING_TEST, TestResult::ok(), "", milliseconds(2000)),
                            RunTally{})
            .has_value());
    EXPECT_EQ(sink.events(), ExpectedPieces(false).plain(".").events());
}

// The reason is printed after the summary, and only if the run had exactly one test, that test was
// ignored and its result carries a reason. The result decides, not the descriptor: the second row
// has a reason without the ignore flag and prints it, while the third has a declared reason that
// the result lacks and prints none.
TEST(TerseWriter, IgnoreMessageOfASingleIgnoredTest) {
    const TestDescriptor declared = {
        .name = "alone", .ignore = true, .ignore_message = "needs network"};
    const TestDescriptor not_ignored = {.name = "alone"};
    struct Case {
        const char* label;
        std::vector<CompletedTest> results;
        std::string expected;
    };
    const std::string one_ignored = summary("ok", "0 passed; 0 failed; 1 ignored", "0.00s");
    const std::vector<Case> cases = {
        {"the declared reason",
         {completed(declared, TestResult::ignored("needs network"))},
         "\nrunning 1 test\ni" + one_ignored + "test: alone, ignore_message: needs network\n\n"},
        {"a skip's reason",
         {completed(not_ignored, TestResult::ignored("no network here"))},
         "\nrunning 1 test\ni" + one_ignored + "test: alone, ignore_message: no network here\n\n"},
        {"no reason in the result, whatever the descriptor holds",
         {completed(declared, TestResult::ignored())},
         "\nrunning 1 test\ni" + one_ignored},
        // Two tests: the rule needs a run of exactly one.
        {"two tests",
         {completed(declared, TestResult::ignored("needs network")),
          completed({.name = "other"}, TestResult::ok())},
         "\nrunning 2 tests\ni." + summary("ok", "1 passed; 0 failed; 1 ignored", "0.00s")},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        TerseWriter writer(sink, nullptr, true);
        RunReporter reporter(writer, nullptr, false);
        ASSERT_TRUE(reporter.run_start(c.results.size(), std::nullopt).has_value()) << c.label;
        for (const CompletedTest& test : c.results)
            ASSERT_TRUE(reporter.test_result(test).has_value()) << c.label;
        ASSERT_TRUE(reporter.run_finish(milliseconds(1)).has_value()) << c.label;
        EXPECT_EQ(sink.text(), c.expected) << c.label;
    }
}

// A terse run with colour: two passes, a failure, the summary and the ignore rule.
IoResult<bool> terse_run(ReportWriter& writer) {
    // The first test passes, the second is ignored and the third fails, so a mark of each colour
    // comes before the failure line.
    RunReporter reporter(writer, nullptr, false);
    TEST_RUNNER_TRY(reporter.run_start(3, std::nullopt));
    TEST_RUNNER_TRY(reporter.test_result(completed({.name = "a"}, TestResult::ok())));
    TEST_RUNNER_TRY(reporter.test_result(completed({.name = "b"}, TestResult::ignored())));
    TEST_RUNNER_TRY(reporter.test_result(completed({.name = "c"}, TestResult::failed(), "x\n")));
    // Five milliseconds is the smallest time that shows in the two decimals of the summary: 0.005
    // s rounds to 0.01s, where the 1 ms of other tests gives 0.00s.
    return reporter.run_finish(milliseconds(5));
}

TEST(TerseWriter, ARunPieceByPiece) {
    RecordingTerminal terminal;
    TerseWriter writer(terminal, &terminal, true);
    // This checks only that the whole run could be written. The verdict inside is false because of
    // the failing test, so testing the value itself would fail.
    ASSERT_TRUE(terse_run(writer).has_value());
    // The ignored test counts as finished, hence 2/3 before the failure. One test was ignored, but
    // the run had three, so no reason line follows the summary.
    EXPECT_EQ(terminal.events(),
              ExpectedPieces(true)
                  .plain("\nrunning 3 tests\n")
                  .colored(".", color_green)
                  .colored("i", color_yellow)
                  .plain(" 2/3\n")
                  .add("c --- ")
                  .add_colored("FAILED", color_red)
                  .plain("\n")
                  .plain("\nfailures:\n\n---- c stdout ----\nx\n\n\nfailures:\n    c\n")
                  .plain("\ntest result: ")
                  .colored("FAILED", color_red)
                  .plain(". 1 passed; 1 failed; 1 ignored; 0 measured; 0 filtered out")
                  .plain("; finished in 0.01s")
                  .plain("\n\n")
                  .events());
}

// Each test gives one piece, and no heading or total comes before or after them.
TEST(TerseWriter, ListingHasOnlyEntryLines) {
    const TestDescriptor tests[] = {MAPPING_TEST, CHANGES_TEST};
    MemorySink sink;
    TerseWriter writer(sink, nullptr, false);
    ASSERT_TRUE(list_tests(writer, tests, nullptr).has_value());
    EXPECT_EQ(sink.events(), ExpectedPieces(false)
                                 .plain(with_names("{M}: test\n"))
                                 .plain(with_names("{C}: test\n"))
                                 .events());

    // An empty list must write nothing, not even an empty piece, which a comparison of text would
    // miss.
    MemorySink empty;
    TerseWriter empty_writer(empty, nullptr, false);
    ASSERT_TRUE(list_tests(empty_writer, {}, nullptr).has_value());
    EXPECT_EQ(empty.events(), std::vector<std::string>{});
}

// The type ends the line, after the kind word, whatever the name holds.
TEST(TerseWriter, ListingWithTestTypes) {
    // The second name itself contains ": test", and the third has a space, brackets and a
    // semicolon; all are printed unescaped, so only the end of a line tells the type reliably. The
    // ignore flag changes nothing in a listing, and the documentation type is shortened to "doc".
    const TestDescriptor tests[] = {
        {.name = "u", .test_type = TestType::unit},
        {.name = "i: test", .test_type = TestType::integration},
        {.name = "d [x;y]", .ignore = true, .test_type = TestType::documentation},
        {.name = "n", .test_type = TestType::unknown},
    };
    MemorySink sink;
    TerseWriter writer(sink, nullptr, false, ListLine::with_test_type);
    ASSERT_TRUE(list_tests(writer, tests, nullptr).has_value());
    EXPECT_EQ(sink.text(),
              "u: test unit\ni: test: test integration\nd [x;y]: test doc\nn: test unknown\n");
}

}  // namespace
}  // namespace test_runner
