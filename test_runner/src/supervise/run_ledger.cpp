// The supervisor's account of which test runs where.
#include "supervise/run_ledger.hpp"

#include <algorithm>

namespace test_runner {

// Hands out worker plans and works out, from starts and results, what a worker's end says about
// its tests. next_plan() keeps a copy of the plan, in which next_planned_ parts the started tests
// from the rest; started() advances it and finished() takes tests out of flight. worker_ended() or
// worker_done() then returns the remainder to the queue and has to come before the next
// next_plan(), which overwrites that state.
RunLedger::RunLedger(std::vector<std::uint32_t> order, std::uint32_t workers)
    : workers_(std::max<std::uint32_t>(workers, 1)),
      total_(order.size()),
      waiting_(order.begin(), order.end()) {
    for (const std::uint32_t test : order)
        grow(test);
}

void RunLedger::grow(std::uint32_t test) {
    if (test >= started_before_.size()) {
        started_before_.resize(static_cast<std::size_t>(test) + 1);
        reported_.resize(static_cast<std::size_t>(test) + 1);
    }
}

std::optional<LedgerPlan> RunLedger::next_plan() {
    LedgerPlan plan;
    if (!suspects_.empty()) {
        plan = {std::move(suspects_), 1};
        suspects_.clear();
    } else if (!waiting_.empty()) {
        plan = {{waiting_.begin(), waiting_.end()}, workers_};
        waiting_.clear();
    } else {
        return std::nullopt;
    }
    planned_ = plan.tests;
    next_planned_ = 0;
    worker_started_any_ = false;
    in_flight_.clear();
    return plan;
}

bool RunLedger::started(std::uint32_t test) {
    grow(test);
    worker_started_any_ = true;
    // Workers start their tests in plan order; a test out of turn moves up to
    // its place, so that what follows it stays the part not started.
    const auto from = planned_.begin() + static_cast<std::ptrdiff_t>(next_planned_);
    const auto it = std::find(from, planned_.end(), test);
    if (it != planned_.end()) {
        // With a plan of 4, 6, 8, 9 and one test started, a start of 8 gives 4, 8, 6, 9, which
        // leaves 6 and 9 as not started. A test outside the plan moves nothing.
        std::rotate(from, it, it + 1);
        ++next_planned_;
    }
    in_flight_.push_back(test);
    const bool first = !started_before_[test];
    started_before_[test] = true;
    return first;
}

void RunLedger::finished(std::uint32_t test) {
    grow(test);
    const auto it = std::find(in_flight_.begin(), in_flight_.end(), test);
    if (it != in_flight_.end())
        in_flight_.erase(it);
    // A second result for the same test must not count again, since all_reported() compares this
    // count with the total.
    if (!reported_[test]) {
        reported_[test] = true;
        ++reported_count_;
    }
}

WorkerEnd RunLedger::worker_ended(std::optional<std::uint32_t> named) {
    WorkerEnd end;
    const auto in_flight = [this](std::uint32_t test) {
        return std::find(in_flight_.begin(), in_flight_.end(), test) != in_flight_.end();
    };
    // A name is matched against the tests in flight first, then against those reported; one that
    // fits neither is treated as no name, so a single test in flight is still blamed.
    if (named && in_flight(*named)) {
        end.culprit = named;
    } else if (named && *named < reported_.size() && reported_[*named]) {
        end.finished_culprit = named;
    } else if (in_flight_.size() == 1) {
        // Alone in the worker: nothing else of the program was running a test.
        end.culprit = in_flight_.front();
    }
    // Takes the culprit out of flight before the list is copied below, so it runs again only if
    // run_again() asks for it.
    if (end.culprit)
        finished(*end.culprit);

    std::vector<std::uint32_t> rerun;
    if (!end.culprit && !end.finished_culprit && in_flight_.size() > 1) {
        end.suspects = true;
        suspects_ = in_flight_;
    } else {
        rerun = in_flight_;
        end.stuck =
            !end.culprit && !end.finished_culprit && in_flight_.empty() && !worker_started_any_;
    }
    in_flight_.clear();
    take_back(rerun);
    return end;
}

void RunLedger::worker_done() {
    const std::vector<std::uint32_t> rerun = std::move(in_flight_);
    in_flight_.clear();
    take_back(rerun);
}

void RunLedger::run_again(std::uint32_t test) {
    grow(test);
    if (reported_[test]) {
        reported_[test] = false;
        --reported_count_;
    }
    // Goes in front of what worker_ended() put back, so this has to be called after it.
    waiting_.push_front(test);
}

void RunLedger::take_back(const std::vector<std::uint32_t>& rerun) {
    // With 1 and 2 started out of 1, 2, 3, 4 and 2 still in flight, this gives 2, 3, 4; test 1 had
    // its result and stays out.
    std::vector<std::uint32_t> front = rerun;
    front.insert(front.end(), planned_.begin() + static_cast<std::ptrdiff_t>(next_planned_),
                 planned_.end());
    waiting_.insert(waiting_.begin(), front.begin(), front.end());
    planned_.clear();
    next_planned_ = 0;
}

}  // namespace test_runner
