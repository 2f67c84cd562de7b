// The interface of one report format, and the tallies that writers read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io.hpp"
#include "core/test_result.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// A test with the output it printed while captured.
struct TestOutput {
    TestDescriptor desc{};
    std::string output{};
    // Only for an ignored test: the reason, when one was given. Held apart:
    // every passed test of a run has an entry, and none has a reason.
    std::shared_ptr<const std::string> ignore_message{};
};

// A test that passed on a later try (TEST_RUNNER_RETRIES).
struct FlakyTest {
    TestDescriptor desc{};
    std::size_t passed_on_try = 0;
};

// What the runner knows of the run so far. The event handling updates it on the
// main thread; writers only read it.
struct RunTally {
    std::uint64_t total = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;  // failed, failed_with_message, time_limit_exceeded
    std::uint64_t ignored = 0;
    std::uint64_t filtered_out = 0;
    std::uint64_t measured = 0;
    std::optional<Duration> elapsed{};
    std::vector<TestOutput> successes{};
    std::vector<TestOutput> failures{};  // failed and failed_with_message
    std::vector<TestOutput> ignores{};
    std::vector<TestOutput> time_limit_failures{};
    // In the order of their results.
    std::vector<FlakyTest> flaky{};
    bool show_output = false;
};

struct ListTally {
    std::uint64_t tests = 0;
    std::uint64_t benchmarks = 0;
    std::uint64_t ignored = 0;
};

// One report format. The runner calls a run's operations in this order, all on
// its main thread: on_run_start once, on_test_start / on_test_timeout /
// on_test_result as events arrive, on_run_finish once. A listing calls
// on_list_start, on_test_listed per entry, on_list_finish. Every operation
// returns the error of the first write that failed; the pieces after it are not
// written. A writer may keep what it is given only as copies: records,
// descriptors and tallies are borrowed for the call.
//
// An operation that a format has nothing to write for does nothing unless the
// writer overrides it; only the result of a test is for every writer to take.
class ReportWriter {
public:
    ReportWriter() = default;
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;
    virtual ~ReportWriter() = default;

    // Start of a listing.
    virtual IoStatus on_list_start() { return {}; }
    // One selected entry; kind is "test" or "benchmark".
    virtual IoStatus on_test_listed(const TestDescriptor& /*desc*/, std::string_view /*kind*/) {
        return {};
    }
    // End of a listing.
    virtual IoStatus on_list_finish(const ListTally& /*tally*/) { return {}; }
    // Run header.
    virtual IoStatus on_run_start(std::uint64_t /*test_count*/,
                                  std::optional<std::uint64_t> /*shuffle_seed*/) {
        return {};
    }
    // A test is about to start.
    virtual IoStatus on_test_start(const TestDescriptor& /*desc*/) { return {}; }
    // A test has run for 60 seconds and goes on.
    virtual IoStatus on_test_timeout(const TestDescriptor& /*desc*/) { return {}; }
    // One finished test with the whole of its record: its result, its times,
    // its output, the failure it raised and the tries that failed before it.
    // tally is the state before this result is counted.
    virtual IoStatus on_test_result(const CompletedTest& test, const RunTally& tally) = 0;
    // Summary; the verdict is true exactly when tally.failed is 0, which is all
    // that a writer without a summary returns.
    virtual IoResult<bool> on_run_finish(const RunTally& tally) { return tally.failed == 0; }
};

}  // namespace test_runner
