// The plan of a supervised run.
#include "supervise/rerun_plan.hpp"

#include <algorithm>
#include <utility>

namespace test_runner {

namespace {

// Splits a run into successive worker plans and queues again what a worker leaves without a
// result. next_worker() moves a batch out of the suspects or the waiting queue into the current
// plan; the event calls then update the flight list, the reported flags and the state carried
// between workers. worker_ended() or worker_done() has to close a worker before next_worker() runs
// again, because the new plan overwrites the current one and its unreported tests would be lost.
bool contains(const std::vector<std::uint32_t>& tests, std::uint32_t test) {
    return std::find(tests.begin(), tests.end(), test) != tests.end();
}

}  // namespace

RerunPlan::RerunPlan(const std::vector<std::uint32_t>& order, std::uint32_t threads)
    : threads_(std::max<std::uint32_t>(threads, 1)), waiting_(order.begin(), order.end()) {
    std::uint32_t most = 0;
    for (const std::uint32_t test : order)
        most = std::max(most, test + 1);
    reported_.resize(most);
}

std::optional<WorkerTests> RerunPlan::next_worker() {
    WorkerTests next;
    if (!suspects_.empty()) {
        current_ = std::move(suspects_);
        // A moved-from vector has no specified content, so it is emptied here; otherwise the same
        // suspects could be planned twice.
        suspects_.clear();
        next.threads = 1;
    } else if (!waiting_.empty()) {
        current_.assign(waiting_.begin(), waiting_.end());
        waiting_.clear();
        next.threads = threads_;
    } else {
        return std::nullopt;
    }
    in_flight_.clear();
    started_any_ = false;
    next.tests.reserve(current_.size());
    for (const std::uint32_t test : current_) {
        PlanEntry& entry = next.tests.emplace_back();
        entry.test = test;
        // The carried state is copied and stays in the map until reported(), so a worker that ends
        // before reaching the test loses nothing.
        if (const auto it = carried_.find(test); it != carried_.end())
            entry.carried = it->second;
    }
    return next;
}

CarriedTest& RerunPlan::carried(std::uint32_t test) {
    return carried_[test];
}

bool RerunPlan::is_reported(std::uint32_t test) const {
    return test < reported_.size() && reported_[test];
}

bool RerunPlan::is_planned(std::uint32_t test) const {
    return contains(current_, test);
}

void RerunPlan::leave_flight(std::uint32_t test) {
    const auto it = std::find(in_flight_.begin(), in_flight_.end(), test);
    if (it != in_flight_.end())
        in_flight_.erase(it);
}

void RerunPlan::test_started(std::uint32_t test) {
    carried(test).tries.started = true;
    started_any_ = true;
}

void RerunPlan::try_started(std::uint32_t test, const TryStart& start) {
    CarriedTest& state = carried(test);
    state.tries.run = start.run;
    state.tries.earlier_runs_time = start.earlier_runs_time;
    state.ended_try.reset();
    started_any_ = true;
    if (!contains(in_flight_, test))
        in_flight_.push_back(test);
}

void RerunPlan::noticed(std::uint32_t test) {
    carried(test).tries.noticed = true;
}

void RerunPlan::try_failed(std::uint32_t test, FailedTry failed) {
    CarriedTest& state = carried(test);
    state.tries.failed.push_back(std::move(failed));
    // Counts on to the next try, so that a worker taking over before try_started() continues after
    // the failed one: run 1 becomes 2.
    ++state.tries.run;
    state.ended_try.reset();
    started_any_ = true;
    leave_flight(test);
}

void RerunPlan::reported(std::uint32_t test) {
    carried_.erase(test);
    if (test >= reported_.size())
        reported_.resize(static_cast<std::size_t>(test) + 1);
    reported_[test] = true;
    started_any_ = true;
    leave_flight(test);
}

void RerunPlan::worker_ended(const Blame& blame, std::optional<CompletedTest> culprit_try) {
    std::vector<std::uint32_t> first;
    if (blame.culprit) {
        carried(*blame.culprit).ended_try = std::move(culprit_try);
        // Out of flight before the list is copied below, or the culprit would be queued twice.
        // With 3, 5 and 7 in flight and 5 as culprit, `first` becomes 5, 3, 7, or just 5 when the
        // others are suspects.
        leave_flight(*blame.culprit);
        first.push_back(*blame.culprit);
    }
    if (blame.suspects) {
        suspects_ = in_flight_;
    } else {
        first.insert(first.end(), in_flight_.begin(), in_flight_.end());
    }
    take_back(std::move(first));
}

void RerunPlan::worker_done() {
    take_back(in_flight_);
}

void RerunPlan::take_back(std::vector<std::uint32_t> first) {
    // The plan holds each test once: only the few given first need a look.
    const std::vector<std::uint32_t> given = first;
    // With a plan of 1, 2, 3, 4, test 1 reported and 3 given first, the queue gets 3, 2, 4 ahead
    // of what it held.
    for (const std::uint32_t test : current_) {
        if (!is_reported(test) && !contains(given, test) && !contains(suspects_, test))
            first.push_back(test);
    }
    waiting_.insert(waiting_.begin(), first.begin(), first.end());
    current_.clear();
    in_flight_.clear();
}

}  // namespace test_runner
