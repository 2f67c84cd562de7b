/*
 * Checks the exact bytes a GtestConsoleWriter sends to its sink for test blocks, iteration headers
 * and iteration summaries. Each test builds a writer over a MemorySink, feeds it finished tests or
 * iteration figures, and then compares either the list of separate writes or the joined text. The
 * writer gets a test's GoogleTest name and console text ready-made, so name mapping and failure
 * parsing play no part here. The calls return a status, which is asserted at once, so that a
 * failed write is not mistaken for wrong text.
 */
#include "face/gtest_console_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/sinks.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;

// The path and line matter only to skipped tests: the writer builds their "t/ini.cpp:9: Skipped"
// line from the descriptor. The name in the descriptor does not show up in any expected text,
// because the writer prints the name passed beside it.
CompletedTest finished(TestResult result, Duration time, std::string output = {}) {
    CompletedTest test;
    test.desc = {.name = "ini::reads", .source_path = "t/ini.cpp", .start_line = 9};
    test.result = std::move(result);
    test.measured_time = time;
    test.output = std::move(output);
    return test;
}

// The failure list stays empty even for failed tests: the block is expected to take its text from
// the console string and its verdict from the test's result.
GtestTestText console_text(std::string text) {
    return {{}, std::move(text)};
}

// Compares events() rather than text(), so a block split over two writes would fail here even if
// its bytes were right. The first test passes "hi\n" both as raw output and as console text, yet
// the block holds it once.
TEST(GtestConsoleWriter, WritesEachBlockWholeInOneWrite) {
    MemorySink sink;
    GtestConsoleWriter writer(sink, {});
    ASSERT_TRUE(writer.test_block("ini.reads", finished(TestResult::ok(), milliseconds(12), "hi\n"),
                                  console_text("hi\n")));
    ASSERT_TRUE(writer.test_block("ini.fails", finished(TestResult::failed(), milliseconds(1234)),
                                  console_text("t/ini.cpp:10: Failure\nassertion failed: x\n")));
    ASSERT_TRUE(writer.test_block("ini.skips",
                                  finished(TestResult::ignored("no network"), milliseconds(0)),
                                  console_text("")));
    // An ignored test without a reason still gets the line the reason would fill, so "Skipped" is
    // followed by an empty line before the closing bracket.
    ASSERT_TRUE(writer.test_block(
        "ini.skips_quietly", finished(TestResult::ignored(), milliseconds(0)), console_text("")));
    const std::vector<std::string> expected = {
        "[ RUN      ] ini.reads\nhi\n[       OK ] ini.reads (12 ms)\n",
        "[ RUN      ] ini.fails\nt/ini.cpp:10: Failure\nassertion failed: x\n"
        "[  FAILED  ] ini.fails (1234 ms)\n",
        "[ RUN      ] ini.skips\nt/ini.cpp:9: Skipped\nno network\n"
        "[  SKIPPED ] ini.skips (0 ms)\n",
        "[ RUN      ] ini.skips_quietly\nt/ini.cpp:9: Skipped\n\n"
        "[  SKIPPED ] ini.skips_quietly (0 ms)\n",
    };
    EXPECT_EQ(sink.events(), expected);
}

// In brief mode the passed test leaves no trace, and the failed one loses its RUN line but keeps
// its failure text and closing line.
TEST(GtestConsoleWriter, BriefShowsFailedTestsOnlyAndNoTimesWhenAsked) {
    MemorySink sink;
    GtestConsoleWriter writer(sink, {.color = false, .brief = true, .print_time = false});
    // Must write nothing in brief mode: the expected text begins with the failure of ini.fails,
    // not with a "Running 2 tests" header.
    ASSERT_TRUE(writer.iteration_start({.tests = 2, .suites = 1}));
    ASSERT_TRUE(writer.test_block("ini.reads", finished(TestResult::ok(), milliseconds(1)),
                                  console_text("")));
    ASSERT_TRUE(writer.test_block("ini.fails", finished(TestResult::failed(), milliseconds(1)),
                                  console_text("t/ini.cpp:10: Failure\nx\n")));
    // The elapsed 3 ms are given on purpose. With print_time off, neither the "ran." line nor the
    // test's own line may show a time in parentheses.
    ASSERT_TRUE(writer.iteration_end({.tests = 2,
                                      .suites = 1,
                                      .elapsed = milliseconds(3),
                                      .passed = 1,
                                      .failed = {"ini.fails"}}));
    EXPECT_EQ(sink.text(),
              "t/ini.cpp:10: Failure\nx\n[  FAILED  ] ini.fails\n"
              "[==========] 2 tests from 1 test suite ran.\n"
              "[  PASSED  ] 1 test.\n"
              "[  FAILED  ] 1 test, listed below:\n"
              "[  FAILED  ] ini.fails\n"
              "\n 1 FAILED TEST\n");
}

TEST(GtestConsoleWriter, IterationHeaderAndSummaryInGoogleTestsWords) {
    struct Case {
        const char* label;
        GtestIterationStart start;
        GtestIterationEnd end;
        std::string expected;
    };
    // The cases cover singular and plural forms, and lines that appear only when their field is
    // set. The disabled notice has two layouts: after "2 FAILED TESTS" it follows directly, while
    // after a run without failures an empty line comes before it. Left-out fields take their
    // defaults, so the last case reports "0 ms total".
    const std::vector<Case> cases = {
        {"all passed",
         {.tests = 1, .suites = 1},
         {.tests = 1, .suites = 1, .elapsed = milliseconds(5), .passed = 1},
         "[==========] Running 1 test from 1 test suite.\n"
         "[----------] Global test environment set-up.\n"
         "[----------] Global test environment tear-down\n"
         "[==========] 1 test from 1 test suite ran. (5 ms total)\n"
         "[  PASSED  ] 1 test.\n"},
        {"filter, seed, repeat, skips, failures and disabled tests",
         {.repeating = 2, .filter = "ini.*", .seed = 77, .tests = 12, .suites = 2},
         {.tests = 12,
          .suites = 2,
          .elapsed = milliseconds(40),
          .passed = 9,
          .skipped = {"ini.s"},
          .failed = {"ini.a", "ini.b"},
          .disabled = 3},
         "\nRepeating all tests (iteration 2) . . .\n\n"
         "Note: Google Test filter = ini.*\n"
         "Note: Randomizing tests' orders with a seed of 77 .\n"
         "[==========] Running 12 tests from 2 test suites.\n"
         "[----------] Global test environment set-up.\n"
         "[----------] Global test environment tear-down\n"
         "[==========] 12 tests from 2 test suites ran. (40 ms total)\n"
         "[  PASSED  ] 9 tests.\n"
         "[  SKIPPED ] 1 test, listed below:\n"
         "[  SKIPPED ] ini.s\n"
         "[  FAILED  ] 2 tests, listed below:\n"
         "[  FAILED  ] ini.a\n"
         "[  FAILED  ] ini.b\n"
         "\n 2 FAILED TESTS\n"
         "  YOU HAVE 3 DISABLED TESTS\n\n"},
        {"one disabled test after a pass",
         {.tests = 0, .suites = 0},
         {.disabled = 1},
         "[==========] Running 0 tests from 0 test suites.\n"
         "[----------] Global test environment set-up.\n"
         "[----------] Global test environment tear-down\n"
         "[==========] 0 tests from 0 test suites ran. (0 ms total)\n"
         "[  PASSED  ] 0 tests.\n"
         "\n  YOU HAVE 1 DISABLED TEST\n\n"},
    };
    for (const Case& c : cases) {
        // A fresh sink for each case keeps text() from carrying over the output of the case
        // before.
        MemorySink sink;
        GtestConsoleWriter writer(sink, {});
        ASSERT_TRUE(writer.iteration_start(c.start));
        ASSERT_TRUE(writer.iteration_end(c.end));
        EXPECT_EQ(sink.text(), c.expected) << c.label;
    }
}

// Each bracket is wrapped in its own escape sequence, green (32) for RUN and red (31) for FAILED,
// and the reset "\033[m" comes before the name, so the name and time keep the terminal's own
// colour.
TEST(GtestConsoleWriter, ColoursOnlyTheBrackets) {
    MemorySink sink;
    GtestConsoleWriter writer(sink, {.color = true});
    ASSERT_TRUE(writer.test_block("ini.fails", finished(TestResult::failed(), milliseconds(2)),
                                  console_text("")));
    EXPECT_EQ(sink.text(),
              "\033[0;32m[ RUN      ] \033[mini.fails\n"
              "\033[0;31m[  FAILED  ] \033[mini.fails (2 ms)\n");
}

TEST(GtestConsoleWriter, FailedWriteIsReported) {
    MemorySink sink;
    // Writes are counted from 0, so the very first one fails with EPIPE, as it would on a pipe
    // whose reader has gone.
    sink.fail_from_write(0, EPIPE);
    GtestConsoleWriter writer(sink, {});
    // The block's only write is the failing one, so its error has to come back through the
    // returned status for the caller to learn of it.
    const IoStatus status = writer.test_block(
        "ini.reads", finished(TestResult::ok(), milliseconds(1)), console_text(""));
    ASSERT_FALSE(status);
}

}  // namespace
}  // namespace test_runner
