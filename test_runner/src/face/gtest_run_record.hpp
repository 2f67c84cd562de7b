// What the GoogleTest face keeps of a run for its documents: the selected
// tests by suite, in the order of the listing, each with its outcome.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/test_result.hpp"
#include "face/gtest_failure_text.hpp"
#include "face/gtest_names.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

enum class GtestOutcome {
    passed,
    failed,
    skipped,   // skipped itself at run time, or left unrun by --gtest_fail_fast
    disabled,  // marked ignored, and not run
};

struct GtestCase {
    const TestDescriptor* desc = nullptr;
    GtestName name{};
    GtestOutcome outcome = GtestOutcome::disabled;
    Duration time{};
    std::chrono::system_clock::time_point started{};
    std::vector<GtestFailure> failures{};
    // For a test that skipped itself: its reason, when it gave one.
    std::string skip_reason{};
};

struct GtestSuite {
    std::string name;
    std::vector<GtestCase> cases;
};

struct GtestRunRecord {
    std::vector<GtestSuite> suites;
    std::chrono::system_clock::time_point started{};
    Duration elapsed{};
};

// The cases grouped by suite, each suite where its first case stands.
std::vector<GtestSuite> group_by_suite(std::span<const GtestCase> cases);

// "1 test" / "2 tests", "1 test suite" / "2 test suites", as GoogleTest counts.
std::string gtest_count(std::size_t n, std::string_view what);

}  // namespace test_runner

namespace test_runner {

// Seconds as GoogleTest's XML shows them, to the millisecond and without
// trailing zeros: "0", "0.012", "1.5".
std::string gtest_seconds(Duration time);

// "2024-05-01T09:30:00.125": local time, as the XML's timestamps.
std::string gtest_local_timestamp(std::chrono::system_clock::time_point when);

// "2024-05-01T07:30:00Z": UTC, as the JSON's timestamps.
std::string gtest_utc_timestamp(std::chrono::system_clock::time_point when);

// The number of the suite's (or the run's) cases of an outcome.
std::size_t count_of(std::span<const GtestCase> cases, GtestOutcome outcome);

// The sum of the cases' times, and the earliest start of those that ran
// (the run's own start when none ran).
Duration total_time(std::span<const GtestCase> cases);
std::chrono::system_clock::time_point first_start(std::span<const GtestCase> cases,
                                                  std::chrono::system_clock::time_point fallback);

}  // namespace test_runner
