// The plan of a supervised run: which tests each worker process runs, and what
// runs again when a worker ends early. Its queue holds the tests that no
// worker has reported yet; it keeps, for each test that has started, what the
// run loop said of its tries (carried to the worker that runs it again), and
// the failed try that a worker's end became for its culprit. No processes
// here: the supervisor tells the plan what its workers said.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "run/test_run.hpp"
#include "supervise/culprit.hpp"
#include "supervise/worker_messages.hpp"

namespace test_runner {

// What one worker is to run: tests in order, so many at a time.
struct WorkerTests {
    std::vector<PlanEntry> tests{};
    std::uint32_t threads = 1;
};

class RerunPlan {
public:
    // order: the selected tests (indexes into the program's list) in run
    // order; threads: the run's thread count.
    RerunPlan(const std::vector<std::uint32_t>& order, std::uint32_t threads);

    // The tests of the next worker: the suspects, one at a time, while there
    // are any; else every test waiting, `threads` at a time. None when no
    // test is left to run.
    std::optional<WorkerTests> next_worker();

    // What the current worker's run loop said.
    void test_started(std::uint32_t test);
    void try_started(std::uint32_t test, const TryStart& start);
    void noticed(std::uint32_t test);
    void try_failed(std::uint32_t test, FailedTry failed);
    void reported(std::uint32_t test);

    // The current worker's tests whose try has started and not ended, in start order.
    const std::vector<std::uint32_t>& in_flight() const { return in_flight_; }
    bool is_reported(std::uint32_t test) const;
    // Whether the current worker has the test in its plan.
    bool is_planned(std::uint32_t test) const;
    // Whether the current worker started or settled a test.
    bool started_any() const { return started_any_; }

    // The current worker ended before its done message, with this blame. The
    // culprit's ended try goes first to the next worker, which settles it by
    // the run's policy of tries; the others in flight run again (suspects
    // alone, first), with what their tries left, before the tests the worker
    // did not start.
    void worker_ended(const Blame& blame, std::optional<CompletedTest> culprit_try);
    // The current worker's run loop ended: what it did not start stays to run
    // (it stopped early), unless the run is over.
    void worker_done();

private:
    CarriedTest& carried(std::uint32_t test);
    void leave_flight(std::uint32_t test);
    // Back to the front of the queue: `first`, then the current worker's tests
    // that are neither reported, nor in `first`, nor suspects, in plan order.
    void take_back(std::vector<std::uint32_t> first);

    std::uint32_t threads_;
    std::deque<std::uint32_t> waiting_;
    std::vector<std::uint32_t> suspects_;
    // The current worker's plan.
    std::vector<std::uint32_t> current_;
    std::vector<std::uint32_t> in_flight_;
    bool started_any_ = false;
    // By test index.
    std::vector<bool> reported_;
    // What the run loop said of the tries of each test started and not reported.
    std::unordered_map<std::uint32_t, CarriedTest> carried_;
};

}  // namespace test_runner
