// When the run loop sets up and tears down the shared fixtures
// (test_runner/shared_fixture.hpp): each one before the first try of a test
// it serves, and after the record of the last such test of the plan is
// settled; at the end of the run, whatever is still set up, unless tests are
// still running. A run without shared fixtures costs nothing here.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/test_result.hpp"
#include "exec/shared_fixtures.hpp"

namespace test_runner {

struct PlannedTest;

class SharedFixtureRun {
public:
    // Counts the planned tests that each fixture serves; output of set-ups and
    // tear-downs is captured when capture is on.
    void begin(std::span<const PlannedTest> plan, bool capture);
    // Whether a fixture serves a test of the plan (after begin).
    bool has_fixtures() const { return !uses_.empty(); }

    // Before a try of the test starts: sets up, in order, the fixtures that
    // serve it and are not set up yet, up to the first that fails.
    void before_try(const TestDescriptor& test);

    // The test's record is settled: tears down the fixtures whose last
    // planned test it was, last set up first. A tear-down that fails fails
    // the test, with the failure's text after its output.
    void settled(CompletedTest& test);

    // The run is over: tears down what is still set up (a run stopped early),
    // unless tests left running may still use it.
    void finish(bool tests_left_running);

private:
    struct Use {
        SharedFixture* fixture = nullptr;
        std::size_t remaining = 0;  // planned tests it serves, not settled yet
    };

    std::vector<Use> uses_;
    bool capture_ = true;
};

// Adds a tear-down's failure to the record of the test that it fails.
void add_tear_down_failure(CompletedTest& test, const SharedFailure& failure);

}  // namespace test_runner
