// The vocabulary of a run: the result of one test, the record of a completed
// test, and the time thresholds by kind of test.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "test_runner/test_descriptor.hpp"

namespace test_runner {

enum class TestStatus {
    ok,                   // the test function returned
    failed,               // the test function raised a failure
    failed_with_message,  // the runner failed the test with a message of its own
    ignored,              // the test was not run
    time_limit_exceeded,  // it passed, but ran at least its critical time under --ensure-time
};

struct TestResult {
    TestStatus status = TestStatus::ok;
    // Only for failed_with_message.
    std::string message{};
    // Only for ignored: the reason, when one was given (the test's ignore
    // message, or what it skipped itself with at run time).
    std::optional<std::string> ignore_message{};

    static TestResult ok() { return {TestStatus::ok, {}, {}}; }
    static TestResult failed() { return {TestStatus::failed, {}, {}}; }
    static TestResult failed_with_message(std::string text) {
        return {TestStatus::failed_with_message, std::move(text), {}};
    }
    static TestResult ignored(std::optional<std::string> reason = std::nullopt) {
        return {TestStatus::ignored, {}, std::move(reason)};
    }
    static TestResult time_limit_exceeded() { return {TestStatus::time_limit_exceeded, {}, {}}; }

    // passed: ok; failed: failed, failed_with_message, time_limit_exceeded.
    bool counts_as_failed() const {
        return status == TestStatus::failed || status == TestStatus::failed_with_message ||
               status == TestStatus::time_limit_exceeded;
    }

    friend bool operator==(const TestResult&, const TestResult&) = default;
};

using Duration = std::chrono::nanoseconds;

// The failure that a test raised, kept apart from its output for the reports
// that show the two apart.
struct RaisedFailure {
    // The message as raised.
    std::string message{};
    // The failure text as printed, backtrace included: without the empty line
    // before it and without the note on backtraces.
    std::string text{};
    // Where its printing begins in the test's output: what the test printed
    // itself comes before. The output's size when capture was off.
    std::size_t output_at = 0;
    // The texts of the test's failed non-fatal checks as they were printed
    // before the failure, in order: each "check failed at PLACE:" with its
    // lines, and after the test's own, those charged to it from threads of no
    // test. Each is in the output too (when captured), before output_at.
    // Empty when no check failed.
    std::string checks{};

    friend bool operator==(const RaisedFailure&, const RaisedFailure&) = default;
};

// A failed try of a test that the runner ran again: what the reports keep of it.
struct FailedTry {
    TestResult result{};
    std::string output{};
    Duration measured_time{};
    std::optional<RaisedFailure> raised{};

    friend bool operator==(const FailedTry&, const FailedTry&) = default;
};

// A key and a value that a test recorded (test_runner::record_property).
struct TestProperty {
    std::string key{};
    std::string value{};

    friend bool operator==(const TestProperty&, const TestProperty&) = default;
};

// A completed test, as a test thread hands it to the main thread.
struct CompletedTest {
    TestDescriptor desc{};
    TestResult result{};
    // Present only when --report-time or --ensure-time is in force.
    std::optional<Duration> exec_time{};
    // The bytes the test printed while capture was on; empty otherwise.
    std::string output{};
    // How long the test ran, measured whatever the options (zero for a test
    // that did not run); exec_time is what the console formats show of it.
    Duration measured_time{};
    // Present when the test function raised a failure.
    std::optional<RaisedFailure> raised{};
    // The tries that failed before this one, oldest first (TEST_RUNNER_RETRIES):
    // this record is of try earlier_tries.size() + 1.
    std::vector<FailedTry> earlier_tries{};
    // What the test recorded with test_runner::record_property, in the order
    // of the keys' first records (a key recorded again keeps its place, with
    // its last value).
    std::vector<TestProperty> properties{};

    std::size_t try_number() const { return earlier_tries.size() + 1; }
};

// A try of a test (or a run of a repeated one) as it begins.
struct TryStart {
    // The try, or the run, counted from 1.
    std::uint32_t run = 1;
    // Time of the passed runs of a repeat before this one.
    Duration earlier_runs_time{};
    // The identifier of the try's thread; 0 when it runs on no thread of its own.
    std::uint64_t thread_id = 0;

    friend bool operator==(const TryStart&, const TryStart&) = default;
};

struct TimeThreshold {
    Duration warn{};
    Duration critical{};

    friend bool operator==(const TimeThreshold&, const TimeThreshold&) = default;
};

// The time options of --report-time and --ensure-time.
struct TestTimeOptions {
    // --ensure-time: a passing test at or over its critical time fails.
    bool error_on_excess = false;
    TimeThreshold unit = {std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    TimeThreshold integration = {std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    TimeThreshold documentation = {std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

    // The unknown kind has no setting: 60 s warn, 120 s critical.
    TimeThreshold threshold_for(TestType type) const {
        switch (type) {
            case TestType::unit:
                return unit;
            case TestType::integration:
                return integration;
            case TestType::documentation:
                return documentation;
            case TestType::unknown:
                break;
        }
        return {std::chrono::seconds(60), std::chrono::seconds(120)};
    }

    friend bool operator==(const TestTimeOptions&, const TestTimeOptions&) = default;
};

}  // namespace test_runner
