// Two writers fed the same events: order, errors, and documents as each alone.
#include "report/tee_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sinks.hpp"
#include "recording_writer.hpp"
#include "report/junit_format_writer.hpp"
#include "report/pretty_writer.hpp"
#include "report/run_reporter.hpp"
#include "report_fixtures.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;

// A run of two tests, one failing, with a timeout notice, through the reporter.
IoResult<bool> drive_run(ReportWriter& writer) {
    RunReporter reporter(writer, nullptr, false);
    reporter.filtered_out(1);
    TEST_RUNNER_TRY(reporter.run_start(2, 7));
    TEST_RUNNER_TRY(reporter.test_start(MAPPING_TEST));
    TEST_RUNNER_TRY(reporter.test_start(CHANGES_TEST));
    TEST_RUNNER_TRY(reporter.test_timeout(MAPPING_TEST));
    TEST_RUNNER_TRY(reporter.test_result({CHANGES_TEST, TestResult::ok(), milliseconds(3), "out"}));
    TEST_RUNNER_TRY(reporter.test_result(
        {MAPPING_TEST, TestResult::failed(), std::nullopt, failure_output(MAPPING_NAME)}));
    return reporter.run_finish(milliseconds(12));
}

// Keeps what it is given of each finished test's whole record, and takes
// nothing else.
class RecordReadingWriter final : public ReportWriter {
public:
    IoStatus on_test_result(const CompletedTest& test, const RunTally&) override {
        seen.push_back(std::string(test.desc.name) + " " +
                       std::to_string(test.measured_time.count()) + " " +
                       (test.raised ? test.raised->message : "-"));
        return {};
    }

    std::vector<std::string> seen;
};

// The reporter hands each finished test over whole, and the tee hands the same
// record to both writers.
TEST(TeeWriter, TheWholeRecordReachesAWriterThatReadsIt) {
    RecordingWriter pieces;
    RecordReadingWriter whole;
    TeeWriter tee(pieces, whole);
    RunReporter reporter(tee, nullptr, false);
    CompletedTest failed{MAPPING_TEST, TestResult::failed(), std::nullopt, "out"};
    failed.measured_time = milliseconds(5);
    failed.raised = RaisedFailure{"it broke", "it broke\n", 3};
    ASSERT_TRUE(reporter.test_result(std::move(failed)).has_value());
    EXPECT_EQ(whole.seen,
              std::vector<std::string>{std::string(MAPPING_NAME) + " 5000000 it broke"});
    EXPECT_EQ(pieces.calls(),
              std::vector<std::string>{"result " + std::string(MAPPING_NAME) +
                                       " status=1 time=none output=out seen=0/0/0/0/0"});
}

TEST(TeeWriter, BothWritersSeeEveryEventInTheSameOrder) {
    RecordingWriter first;
    RecordingWriter second;
    TeeWriter tee(first, second);
    const IoResult<bool> verdict = drive_run(tee);
    ASSERT_TRUE(verdict.has_value());
    EXPECT_FALSE(*verdict);
    ASSERT_TRUE(tee.on_list_start().has_value());
    ASSERT_TRUE(tee.on_test_listed(MAPPING_TEST, "test").has_value());
    ASSERT_TRUE(tee.on_list_finish({.tests = 1}).has_value());
    EXPECT_EQ(first.calls().size(), 10U);
    EXPECT_EQ(first.calls(), second.calls());
}

// The console report and the JUnit document of a run through the tee are byte
// for byte what each writer gives on its own.
TEST(TeeWriter, EachDocumentIsAsItsWriterAloneWritesIt) {
    MemorySink pretty_alone_out;
    MemorySink junit_alone_out;
    PrettyWriter pretty_alone(pretty_alone_out, nullptr, true, std::nullopt);
    JunitFormatWriter junit_alone(junit_alone_out);
    ASSERT_TRUE(drive_run(pretty_alone).has_value());
    ASSERT_TRUE(drive_run(junit_alone).has_value());

    MemorySink pretty_out;
    MemorySink junit_out;
    PrettyWriter pretty(pretty_out, nullptr, true, std::nullopt);
    JunitFormatWriter junit(junit_out);
    TeeWriter tee(pretty, junit);
    const IoResult<bool> verdict = drive_run(tee);
    ASSERT_TRUE(verdict.has_value());
    EXPECT_FALSE(*verdict);
    EXPECT_EQ(pretty_out.text(), pretty_alone_out.text());
    EXPECT_EQ(junit_out.text(), junit_alone_out.text());
    EXPECT_NE(junit_out.text().find("<failure type=\"assert\"/>"), std::string::npos);
}

}  // namespace
}  // namespace test_runner
