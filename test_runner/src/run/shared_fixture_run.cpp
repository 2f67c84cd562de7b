// When the run loop sets up and tears down the shared fixtures.
#include "run/shared_fixture_run.hpp"

#include <unistd.h>

#include <string>
#include <utility>

#include "core/sinks.hpp"
#include "exec/failure_report.hpp"
#include "exec/thread_identity.hpp"
#include "run/test_run.hpp"

namespace test_runner {

void SharedFixtureRun::begin(std::span<const PlannedTest> plan, bool capture) {
    uses_.clear();
    capture_ = capture;
    for (SharedFixture* fixture : shared_fixtures()) {
        // What an earlier run in this process left behind is not this run's.
        fixture->failure.reset();
        Use use{fixture, 0};
        for (const PlannedTest& planned : plan) {
            if (fixture->serves(planned.test->name))
                ++use.remaining;
        }
        if (use.remaining > 0)
            uses_.push_back(use);
    }
}

void SharedFixtureRun::before_try(const TestDescriptor& test) {
    for (const Use& use : uses_) {
        SharedFixture& fixture = *use.fixture;
        if (!fixture.serves(test.name))
            continue;
        if (fixture.failure)
            return;
        if (fixture.object.load() == nullptr) {
            set_up_shared_fixture(fixture, capture_);
            if (fixture.failure)
                return;
        }
    }
}

void SharedFixtureRun::settled(CompletedTest& test) {
    for (auto use = uses_.rbegin(); use != uses_.rend(); ++use) {
        if (use->remaining == 0 || !use->fixture->serves(test.desc.name))
            continue;
        if (--use->remaining > 0)
            continue;
        if (const std::optional<SharedFailure> failure =
                tear_down_shared_fixture(*use->fixture, capture_))
            add_tear_down_failure(test, *failure);
    }
}

void SharedFixtureRun::finish(bool tests_left_running) {
    if (tests_left_running)
        return;
    for (auto use = uses_.rbegin(); use != uses_.rend(); ++use) {
        if (use->remaining == 0)
            continue;
        use->remaining = 0;
        // No test is left to carry the failure: it goes to standard error.
        if (const std::optional<SharedFailure> failure =
                tear_down_shared_fixture(*use->fixture, capture_)) {
            (void)write_all(
                STDERR_FILENO,
                failure->output + failure_text(current_thread_name(), current_thread_id(),
                                               place_of(failure->place), failure->shown));
        }
    }
    uses_.clear();
}

void add_tear_down_failure(CompletedTest& test, const SharedFailure& failure) {
    // The tear-down ran on this thread, after the test: its failure text says so.
    const std::string text = failure_text(current_thread_name(), current_thread_id(),
                                          place_of(failure.place), failure.shown);
    const std::size_t output_at = test.output.size() + failure.output.size();
    test.output += failure.output;
    test.output += text;
    std::string_view shown = text;
    shown.remove_prefix(1);  // the empty line only parts it from the output
    if (test.result.counts_as_failed()) {
        // Failed already: the tear-down's failure follows the test's own.
        if (test.raised) {
            test.raised->text += "\n";
            test.raised->text += shown;
            test.raised->checks += failure.checks;
        }
        return;
    }
    test.result = TestResult::failed();
    test.raised = RaisedFailure{failure.message, std::string(shown), output_at, failure.checks};
}

}  // namespace test_runner
