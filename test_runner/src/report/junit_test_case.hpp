// A test case of a JUnit document, as both JUnit writers keep it until the run
// ends: the one-line report of --format junit and the CI document of
// XML_OUTPUT_FILE. Built from a completed test's record, of which it holds
// owned copies, so that it outlives the record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/test_result.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// One run of the test's function.
struct JunitTry {
    TestResult result{};
    // How long the try ran.
    Duration time{};
    // What the try printed while captured, the printed failure included.
    std::string output{};
    // The failure that the try raised, when it raised one.
    std::optional<RaisedFailure> raised{};

    // "assert" for a try that failed, "timeout" for one over its time limit;
    // empty for a try that passed or was not run.
    std::string_view failure_type() const;
    // For a try that failed by the failure it raised, that failure as the
    // console's failure block shows it: the texts of the failed non-fatal
    // checks and an empty line, then the text of the failure that ended the
    // test. Empty for any other try.
    std::string raised_failure_text() const;
    // What the test printed itself in a try that failed by the failure it
    // raised: the output before the printed failure, without the texts of
    // the failed checks. The whole output for any other try, where what the
    // test raised, if anything, explains the result.
    std::string printed() const;
};

struct JunitTestCase {
    // The test's whole name.
    std::string name{};
    TestType test_type = TestType::unknown;
    // The time that the console formats show: present only with
    // --report-time or --ensure-time.
    std::optional<Duration> exec_time{};
    // Every try, oldest first: the last one decides the outcome; the ones
    // before it failed, and the test ran again (TEST_RUNNER_RETRIES).
    std::vector<JunitTry> tries{};
    // What the test recorded (test_runner::record_property), in order.
    std::vector<TestProperty> properties{};

    static JunitTestCase of(const CompletedTest& test);

    const JunitTry& last() const { return tries.back(); }
    bool skipped() const { return last().result.status == TestStatus::ignored; }
    bool failed() const { return last().result.counts_as_failed(); }
    // The time of all its tries.
    Duration time() const;
};

}  // namespace test_runner
