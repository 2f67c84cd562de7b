// The shared fixtures of the program (test_runner/shared_fixture.hpp): which
// tests each serves, and setting each up and tearing it down as a test's body
// runs, its output captured and its failures kept, on the calling thread.
//
// The run loop decides when (run/shared_fixture_run.hpp); a test whose
// fixture failed to set up meets that failure instead of running
// (exec/test_body.cpp).
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/check_place.hpp"
#include "test_runner/shared_fixture.hpp"

namespace test_runner {

class CapturedStack;

// A set-up or tear-down that failed, as the tests it fails show it.
struct SharedFailure {
    // What it printed while captured, the texts of its failed checks among it.
    std::string output{};
    // The texts of its failed checks, in order.
    std::string checks{};
    // The failure's message: what a should_panic test would read.
    std::string message{};
    // The message as shown: with its context notes and the note that names
    // the fixture, each line ending in "\n" but the last.
    std::string shown{};
    CheckPlace place{};
    std::shared_ptr<const CapturedStack> stack{};
};

struct SharedFixture {
    enum class Scope { runner, program, suites };

    const detail::SharedFixtureType* type = nullptr;
    std::string_view type_name{};
    std::source_location registered_at{};
    Scope scope = Scope::suites;
    std::vector<std::string_view> suites{};

    // The state of the run, written by the run loop's thread only: the object
    // while set up, the failure of a set-up that failed. Test threads read
    // them once the set-up is over (their threads start after it).
    std::atomic<void*> object{nullptr};
    std::optional<SharedFailure> failure{};

    // Whether the fixture serves the test of that name.
    bool serves(std::string_view test_name) const;
};

// The fixtures in the order of their set-up: the runner's own, then the
// program's, then the suites', each kind in the order of registration.
std::span<SharedFixture* const> shared_fixtures();

// A fixture of the runner itself (the bridge to GoogleTest's failures), set
// up before the program's own; registered before main runs.
void register_runner_fixture(const detail::SharedFixtureType& type, std::string_view type_name,
                             std::source_location where);

// Makes the fixture's object; on failure the fixture keeps the failure and
// has no object. Its output is captured when capture is on.
void set_up_shared_fixture(SharedFixture& fixture, bool capture);

// Destroys the fixture's object and clears its state; gives the failure of the
// destructor, if any (fatal checks there are counted as non-fatal ones).
std::optional<SharedFailure> tear_down_shared_fixture(SharedFixture& fixture, bool capture);

// The first fixture, in set-up order, that serves the test and failed to set
// up; null when none did.
const SharedFixture* failed_fixture_of(std::string_view test_name);

}  // namespace test_runner
