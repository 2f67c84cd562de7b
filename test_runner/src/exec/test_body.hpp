// Running one test's function on the calling thread and working out its result.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/failed_checks.hpp"
#include "core/test_result.hpp"
#include "exec/test_watch.hpp"

namespace test_runner {

struct TestBodySettings {
    bool capture = true;
    // Told around the test's function, on its thread; null: nobody watches.
    TestWatch* watch = nullptr;
    // Off: an exception other than a failure or a skip escapes the test's
    // thread uncaught, and the process ends where it was thrown (a debugger
    // stops at the throw).
    bool catch_exceptions = true;
};

// Captures the test's output (unless capture is off), times it, calls its
// function and catches whatever it raises, and returns the completed test: its
// measured time, not yet the time rules of the run. The failure text of a
// failing test lands in its output, and the failure is also kept on its own.
// checks: the test's record of failed checks, made by the caller on a thread
// that outlives it (so that a test thread allocates nothing of the runner's);
// null: made here.
CompletedTest run_test_body(const TestDescriptor& desc, const TestBodySettings& settings,
                            std::shared_ptr<FailedChecks> checks = nullptr);

// Runs the calling thread's exit actions (registered by the test with
// test_runner::at_test_thread_exit), last first. True when one of them failed:
// the thread then ends by a failure after its result was handed over.
bool run_thread_exit_actions();

// The test running on the calling thread, or null; read by the handler of
// failures that end the process.
const TestDescriptor* current_test();

// The number of the run of a test function on the calling thread (each try and
// each run of a repeat has its own); 0 on a thread that runs no test.
std::uint64_t current_test_run();
// When the test function of the calling thread started.
std::chrono::steady_clock::time_point current_test_started();

}  // namespace test_runner
