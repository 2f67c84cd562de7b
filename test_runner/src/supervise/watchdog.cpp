// The time limit of a supervised run's tests, per try.
#include "supervise/watchdog.hpp"

namespace test_runner {

// Start times left from the last worker would run out in the new one and end it for a test it has
// not begun.
void Watchdog::worker_started() {
    started_.clear();
    phase_ = Phase::running;
    hung_.reset();
    reported_ = false;
}

void Watchdog::try_started(std::uint32_t test, Clock::time_point now) {
    // Assignment, not insertion: a repeated run of the same test replaces the old start and gets
    // the whole limit again.
    started_[test] = now;
}

void Watchdog::try_ended(std::uint32_t test) {
    started_.erase(test);
    // It finished while it was being asked for its report: it is no longer hung.
    if (phase_ == Phase::asking && hung_ == test) {
        phase_ = Phase::running;
        hung_.reset();
    }
}

void Watchdog::report_done(std::uint32_t test) {
    if (hung_ == test)
        reported_ = true;
}

// Each call moves at most one phase on. With no report, a try that passes its limit at 60 s is
// asked then, terminated at 65 s and killed at 66 s.
Watchdog::Step Watchdog::step(Clock::time_point now) {
    Step step;
    switch (phase_) {
        case Phase::running: {
            if (!limit_)
                return step;
            // One test at a time becomes hung_; others past their limit wait until the phase is
            // running again.
            for (const auto& [test, started] : started_) {
                const auto limit = started + limit_->duration;
                if (now >= limit) {
                    hung_ = test;
                    reported_ = false;
                    phase_ = Phase::asking;
                    phase_deadline_ = now + REPORT_WAIT;
                    return {Action::ask_report, test, phase_deadline_};
                }
                if (!step.next || limit < *step.next)
                    step.next = limit;
            }
            return step;
        }
        case Phase::asking:
            if (reported_ || now >= phase_deadline_) {
                phase_ = Phase::terminating;
                phase_deadline_ = now + TERMINATE_GRACE;
                return {Action::terminate, 0, phase_deadline_};
            }
            return {Action::none, 0, phase_deadline_};
        case Phase::terminating:
            if (now >= phase_deadline_) {
                phase_ = Phase::killed;
                // No next time: after the kill, only the worker's end is left to wait for.
                return {Action::kill, 0, std::nullopt};
            }
            return {Action::none, 0, phase_deadline_};
        case Phase::killed:
            break;
    }
    return step;
}

Watchdog::Clock::duration Watchdog::ran_for(std::uint32_t test, Clock::time_point now) const {
    const auto it = started_.find(test);
    return it == started_.end() ? Clock::duration::zero() : now - it->second;
}

}  // namespace test_runner
