// The supervisor's account of which test runs where: the tests that no worker
// has started yet, the tests in flight in the current worker, the suspects of a
// crash that nobody was named for; and what the end of a worker means for each.
// No processes here: the supervisor tells the ledger what its workers did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace test_runner {

// What one worker is to run: tests (indexes into the program's list) in order,
// so many at a time.
struct LedgerPlan {
    std::vector<std::uint32_t> tests;
    std::uint32_t workers = 1;

    friend bool operator==(const LedgerPlan&, const LedgerPlan&) = default;
};

// What the end of a worker before its done frame means.
struct WorkerEnd {
    // The test to report as having ended the worker: the one it named, the one
    // that ran out of time, or the only one in flight.
    std::optional<std::uint32_t> culprit;
    // The worker named a test that had finished already (a thread it left
    // behind, or its exit actions): its report stands; nobody is to blame among
    // the tests in flight, which run again.
    std::optional<std::uint32_t> finished_culprit;
    // Nobody was named and several tests were in flight: they run again one at
    // a time (the next plan), so that the one that ends its worker alone is named.
    bool suspects = false;
    // The worker ended without starting a single test: another would too.
    bool stuck = false;

    friend bool operator==(const WorkerEnd&, const WorkerEnd&) = default;
};

class RunLedger {
public:
    // order: the selected tests in run order; workers: the run's worker count.
    RunLedger(std::vector<std::uint32_t> order, std::uint32_t workers);

    // The plan of the next worker: the suspects, one at a time, while there are
    // any; else every test not yet started, `workers` at a time. None when no
    // test is left to run.
    std::optional<LedgerPlan> next_plan();

    // The current worker started the test. True the first time the test starts
    // in the run: its test_start is reported then only.
    bool started(std::uint32_t test);
    // The current worker reported the test's result.
    void finished(std::uint32_t test);
    // The current worker's tests in flight (started, no result yet), in start order.
    const std::vector<std::uint32_t>& in_flight() const { return in_flight_; }

    // The current worker ended before its done frame. named: the test it named
    // (a crash or exit() on that test's thread) or that the supervisor ended it
    // for (its time limit); none when it is not known. The culprit counts as
    // finished; the others in flight run again, before the tests not yet
    // started; a suspect that did not end its worker is no suspect any more.
    WorkerEnd worker_ended(std::optional<std::uint32_t> named);
    // The current worker sent its done frame: what it did not start (it
    // stopped early) stays to run.
    void worker_done();
    // The culprit of the worker that just ended runs again, first in the next
    // plan (a retry): it is not reported yet after all.
    void run_again(std::uint32_t test);

    // Tests in flight, planned or waiting: whether any test is still to report.
    bool all_reported() const { return reported_count_ == total_; }

private:
    // The current plan's tests not started, and the tests in flight, back to
    // the front of the waiting tests (in flight first).
    void take_back(const std::vector<std::uint32_t>& rerun);
    void grow(std::uint32_t test);

    std::uint32_t workers_;
    std::size_t total_ = 0;
    std::size_t reported_count_ = 0;
    std::deque<std::uint32_t> waiting_;
    std::vector<std::uint32_t> suspects_;
    // The current worker's plan and how far into it the worker has started.
    std::vector<std::uint32_t> planned_;
    std::size_t next_planned_ = 0;
    bool worker_started_any_ = false;
    std::vector<std::uint32_t> in_flight_;
    // By test index: started in some worker before, reported.
    std::vector<bool> started_before_;
    std::vector<bool> reported_;
};

}  // namespace test_runner
