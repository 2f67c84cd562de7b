// Whether a test runs again after a try, and what its record says when it does
// not: TEST_RUNNER_RETRIES, TEST_RUNNER_REPEAT, the time rules of
// --report-time and --ensure-time, and a failure of the thread's exit actions.
// Decided here alone, for every try, however the try ended: on its thread, or
// with the worker process it ran in.
#pragma once

#include <cstdint>
#include <optional>

#include "core/test_result.hpp"
#include "run/test_tries.hpp"

namespace test_runner {

struct TryLimits {
    // More tries for a failed test (unused when it repeats).
    std::uint32_t retries = 0;
    // Runs of each test in a row; 1 is a plain run.
    std::uint32_t repeats = 1;
    // Present with --report-time or --ensure-time.
    std::optional<TestTimeOptions> time_options{};
};

enum class Again {
    no,      // the record is the test's result
    retry,   // the try failed and the test has tries left: kept among its failed tries
    repeat,  // the run passed and the test has runs left
};

// Settles the record of a try that has ended and says whether the test runs
// again; tries moves on to the next try when it does. A record that stays the
// result carries the test's failed tries, the time of all its runs, and, for a
// failed run of a repeat, the line "failed on run K of N".
Again after_try(const TryLimits& limits, TestTries& tries, CompletedTest& done,
                bool exit_actions_failed);

}  // namespace test_runner
