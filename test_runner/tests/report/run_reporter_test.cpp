/*
 * Tests how a run's events pass through RunReporter to a writer, a tally and an optional log, and
 * how list_tests does the same for a listing. For a finished test the log line comes first, then
 * the writer, which sees the tally from before this test, and then the test is counted. In a
 * listing the writer comes before the log. An error from either one goes back to the caller, and
 * the tests pin down what has already happened by then. A RecordingWriter and MemorySinks stand at
 * the far ends to show this order.
 */
#include "report/run_reporter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/sinks.hpp"
#include "recording_writer.hpp"
#include "report/pretty_writer.hpp"
#include "report_fixtures.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;

// Only the name of the descriptor is set, and no time or output unless given. What the record
// holds beyond these four, such as earlier tries, keeps its defaults.
CompletedTest completed(std::string_view name, TestResult result, std::string output = {},
                        std::optional<Duration> exec_time = std::nullopt) {
    return {{.name = name}, std::move(result), exec_time, std::move(output)};
}

// Flattens entries to "name=output", so a whole list can be compared at once, order included.
std::vector<std::string> names_and_outputs(const std::vector<TestOutput>& entries) {
    std::vector<std::string> texts;
    for (const TestOutput& entry : entries) {
        texts.push_back(std::string(entry.desc.name) + "=" + entry.output);
    }
    return texts;
}

TEST(RunReporter, EventsReachTheWriterAndTheTally) {
    RecordingWriter writer;
    MemorySink log;
    RunReporter reporter(writer, &log, true);
    EXPECT_TRUE(reporter.tally().show_output);
    // Called before run_start, and the count must survive it: the first result below already sees
    // 3 filtered out next to the total of 5.
    reporter.filtered_out(3);
    EXPECT_EQ(writer.calls(), std::vector<std::string>{});  // filtered_out writes nothing
    ASSERT_TRUE(reporter.run_start(5, 7).has_value());
    ASSERT_TRUE(reporter.test_start({.name = "a"}).has_value());
    ASSERT_TRUE(reporter.test_timeout({.name = "a"}).has_value());
    ASSERT_TRUE(reporter.test_result(completed("a", TestResult::ok(), "out a", milliseconds(2)))
                    .has_value());
    ASSERT_TRUE(reporter.test_result(completed("b", TestResult::failed(), "out b")).has_value());
    ASSERT_TRUE(reporter
                    .test_result(completed(
                        "c", TestResult::failed_with_message("panicked after reporting success"),
                        "out c\n"))
                    .has_value());
    ASSERT_TRUE(reporter.test_result(completed("d", TestResult::ignored("later"))).has_value());
    ASSERT_TRUE(reporter.test_result(completed("e", TestResult::time_limit_exceeded(), "out e"))
                    .has_value());
    // Three of the five results count as failures: b, c and e, the last by exceeding its time
    // limit. That gives 5/1/3/1/3 in the finish call and a false verdict.
    const auto verdict = reporter.run_finish(milliseconds(9));
    ASSERT_TRUE(verdict.has_value());
    EXPECT_FALSE(*verdict);

    // Each result sees the tally before it is counted; the writer gets the
    // output as captured, without the note.
    EXPECT_EQ(writer.calls(), (std::vector<std::string>{
                                  "run_start 5 seed=7",
                                  "start a",
                                  "timeout a",
                                  "result a status=0 time=2000000 output=out a seen=5/0/0/0/3",
                                  "result b status=1 time=none output=out b seen=5/1/0/0/3",
                                  "result c status=2 time=none output=out c\n seen=5/1/1/0/3",
                                  "result d status=3 time=none output= seen=5/1/2/0/3",
                                  "result e status=4 time=none output=out e seen=5/1/2/1/3",
                                  "finish 5/1/3/1/3 elapsed=9000000",
                              }));
    const RunTally& tally = reporter.tally();
    EXPECT_EQ(tally.measured, 0u);
    EXPECT_EQ(names_and_outputs(tally.successes), std::vector<std::string>{"a=out a"});
    // The message of a failure is added to its output as a note, but only in the tally: the writer
    // was given "out c\n" alone.
    EXPECT_EQ(
        names_and_outputs(tally.failures),
        (std::vector<std::string>{"b=out b", "c=out c\nnote: panicked after reporting success"}));
    EXPECT_EQ(names_and_outputs(tally.ignores), std::vector<std::string>{"d="});
    // The reason goes with the entry, for the terse format's line of a lone ignored test.
    ASSERT_NE(tally.ignores[0].ignore_message, nullptr);
    EXPECT_EQ(*tally.ignores[0].ignore_message, "later");
    // A test over its time limit is part of the failed count but is kept in a list of its own, not
    // among the failures.
    EXPECT_EQ(names_and_outputs(tally.time_limit_failures), std::vector<std::string>{"e=out e"});
    // The log shows a time only for a test that has one, and puts the message or reason before the
    // name.
    EXPECT_EQ(log.text(),
              "ok a <0.002s>\n"
              "failed b\n"
              "failed: panicked after reporting success c\n"
              "ignored: later d\n"
              "failed (time limit exceeded) e\n");
    // One write per line.
    EXPECT_EQ(log.events().size(), 5u);
}

// A test that passed on a later try is flaky; one that failed every try, or
// passed on its first, is not.
TEST(RunReporter, CountsFlakyTestsInTheOrderOfTheirResults) {
    RecordingWriter writer;
    RunReporter reporter(writer, nullptr, false);
    ASSERT_TRUE(reporter.run_start(4, std::nullopt).has_value());
    CompletedTest never = completed("never", TestResult::failed());
    // Borrows only the two failed tries that come before a pass on the third, and puts them on a
    // record whose final result is a failure.
    never.earlier_tries = passed_on_try({.name = "never"}, 3).earlier_tries;
    for (CompletedTest test : {passed_on_try({.name = "z"}, 3), completed("once", TestResult::ok()),
                               never, passed_on_try({.name = "a"}, 2)}) {
        ASSERT_TRUE(reporter.test_result(std::move(test)).has_value());
    }
    std::vector<std::string> flaky;
    for (const FlakyTest& test : reporter.tally().flaky)
        flaky.push_back(std::string(test.desc.name) + " " + std::to_string(test.passed_on_try));
    // The try number is the count of earlier tries plus one: two failed tries for z give 3. The
    // order is that of the results, since sorting by name is left to the report text.
    EXPECT_EQ(flaky, (std::vector<std::string>{"z 3", "a 2"}));
    // Flaky tests count as passed, so z, once and a make three. The test that failed every try
    // counts as one failure, not one for each try.
    EXPECT_EQ(reporter.tally().passed, 3u);
    EXPECT_EQ(reporter.tally().failed, 1u);
}

TEST(RunReporter, VerdictWithoutFailures) {
    RecordingWriter writer;
    RunReporter reporter(writer, nullptr, false);
    ASSERT_TRUE(reporter.run_start(1, std::nullopt).has_value());
    ASSERT_TRUE(reporter.test_result(completed("a", TestResult::ok())).has_value());
    const auto verdict = reporter.run_finish(milliseconds(1));
    ASSERT_TRUE(verdict.has_value());
    EXPECT_TRUE(*verdict);
    EXPECT_FALSE(reporter.tally().show_output);
}

TEST(RunReporter, KeepsTheCapturedBufferItself) {
    RecordingWriter writer;
    RunReporter reporter(writer, nullptr, false);
    // 4096 characters are too long for a string to hold inside itself, so the text lies on the
    // heap and its address stays the same through moves. With a short text the comparison below
    // would prove nothing.
    CompletedTest test = completed("a", TestResult::failed(), std::string(4096, 'x'));
    const char* buffer = test.output.data();
    ASSERT_TRUE(reporter.test_result(std::move(test)).has_value());
    // Moved into the tally, not copied.
    ASSERT_EQ(reporter.tally().failures.size(), 1u);
    EXPECT_EQ(reporter.tally().failures[0].output.data(), buffer);
}

TEST(RunReporter, LogFailureComesBeforeTheWriter) {
    RecordingWriter writer;
    MemorySink log;
    log.fail_from_write(0, 28);
    RunReporter reporter(writer, &log, false);
    ASSERT_TRUE(reporter.run_start(1, std::nullopt).has_value());
    const IoStatus status = reporter.test_result(completed("a", TestResult::ok()));
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), IoError{28});
    // The failed log line stops the result before it reaches the writer, and the test isn't
    // counted as passed either.
    EXPECT_EQ(writer.calls(), std::vector<std::string>{"run_start 1 seed=none"});
    EXPECT_EQ(reporter.tally().passed, 0u);
}

TEST(RunReporter, WriterFailureComesBack) {
    RecordingWriter writer;
    // Call 0 is the run start, so call 1, the test's result, is the first to fail.
    writer.fail_from_call(1);
    MemorySink log;
    RunReporter reporter(writer, &log, false);
    ASSERT_TRUE(reporter.run_start(1, std::nullopt).has_value());
    const IoStatus status = reporter.test_result(completed("a", TestResult::ok()));
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), IoError{5});
    // The log line was written before the writer was called, so it stays even though the result
    // failed.
    EXPECT_EQ(log.text(), "ok a\n");
}

TEST(ListTests, CountsListsAndLogs) {
    // The ignored test b is listed like the others. It counts among the 3 tests as well as in the
    // ignored count.
    const TestDescriptor tests[] = {{.name = "a"}, {.name = "b", .ignore = true}, {.name = "c"}};
    RecordingWriter writer;
    MemorySink log;
    ASSERT_TRUE(list_tests(writer, tests, &log).has_value());
    EXPECT_EQ(writer.calls(), (std::vector<std::string>{
                                  "list_start",
                                  "listed a test",
                                  "listed b test",
                                  "listed c test",
                                  "list_finish tests=3 benchmarks=0 ignored=1",
                              }));
    EXPECT_EQ(log.events(), (std::vector<std::string>{"test a\n", "test b\n", "test c\n"}));
}

TEST(ListTests, FailuresStopTheListing) {
    const TestDescriptor tests[] = {{.name = "a"}, {.name = "b"}};
    // The writer fails on the second entry: no log line for it.
    RecordingWriter writer;
    // Calls 0 and 1 are the list start and the entry for a, so the failure hits the entry for b.
    writer.fail_from_call(2);
    MemorySink log;
    const IoStatus status = list_tests(writer, tests, &log);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(log.text(), "test a\n");

    // The log fails on the first entry: the writer hears of no second one.
    RecordingWriter second;
    MemorySink failing_log;
    failing_log.fail_from_write(0, 28);
    const IoStatus log_status = list_tests(second, tests, &failing_log);
    ASSERT_FALSE(log_status.has_value());
    EXPECT_EQ(log_status.error(), IoError{28});
    // The writer had its entry before the log failed, so a is there. The finish call is missing as
    // well, because the error ends the listing at once.
    EXPECT_EQ(second.calls(), (std::vector<std::string>{"list_start", "listed a test"}));
}

}  // namespace
}  // namespace test_runner
