// The run loop: runs the planned tests, serially or on parallel threads, and
// sends the run events of each to whoever reports them. It alone decides what
// runs when: tries and repeats, fail-fast, the still-running notice and the
// times of the records, in this process or in a supervised worker process.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "exec/test_body.hpp"
#include "report/run_events.hpp"
#include "run/test_thread.hpp"
#include "run/test_tries.hpp"
#include "run/try_policy.hpp"

namespace test_runner {

struct RunSettings {
    TestBodySettings body{};
    // How many tests run at once; 1: serial mode.
    std::size_t threads = 1;
    bool run_tests = true;        // off: every test is reported ignored
    bool ignore_cleared = false;  // every test runs as not ignored
    bool fail_fast = false;
    TryLimits tries{};
    std::size_t stack_size = DEFAULT_TEST_STACK_SIZE;
    // How long a test may run in parallel mode before its still-running notice.
    std::chrono::steady_clock::duration timeout_notice = std::chrono::seconds(60);
};

// What an earlier worker process of a supervised run left of a test.
struct CarriedTest {
    TestTries tries{};
    // The try that ended that worker (a crash, exit(), its time limit), as
    // the supervisor made it: settled first, as if it had just ended here.
    std::optional<CompletedTest> ended_try{};
};

namespace wire {
template <>
struct Fields<CarriedTest> {
    static constexpr auto list = std::tuple{&CarriedTest::tries, &CarriedTest::ended_try};
};
}  // namespace wire

struct PlannedTest {
    const TestDescriptor* test = nullptr;
    std::unique_ptr<CarriedTest> carried{};  // null: the test starts afresh
};

struct RunEnd {
    // The run ended before the plan did: a failure under --fail-fast (or a
    // repeat until it fails).
    bool stopped = false;
    // Tests were still running when the run ended (stopped in parallel mode,
    // or a failed write): their threads are detached, and the process must
    // end without destroying its static objects, which those tests may still use.
    bool left_running = false;
};

// Runs the plan in its order and tells how the run ended in *end, whatever
// it returns. Returns the first I/O error of the events. A thread refused for
// another reason than a lack of resources stops the runner with a failure of
// the main thread.
IoStatus run_tests(std::span<PlannedTest> plan, const RunSettings& settings, RunEvents& events,
                   RunEnd* end);

// The same for tests that start afresh.
IoStatus run_tests(std::span<const TestDescriptor* const> tests, const RunSettings& settings,
                   RunEvents& events, RunEnd* end);

}  // namespace test_runner
