// Running the selected tests, serially or on parallel workers, and sending the
// run events of each to whoever reports them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "report/run_events.hpp"
#include "exec/test_body.hpp"
#include "run/test_thread.hpp"

namespace test_runner {

struct RunSettings {
    TestBodySettings body{};
    std::size_t workers = 1;      // 1: serial mode
    bool run_tests = true;        // off: every test is reported ignored
    bool ignore_cleared = false;  // every test runs as not ignored
    bool fail_fast = false;
    // More tries for a failed test, each on a new thread; the reported record
    // carries the failed ones as its earlier tries.
    std::uint32_t retries = 0;
    // Runs of each test in a row (1: a plain run). A test fails at its first
    // failing run, whose report ends with the line "failed on run K of N".
    std::uint32_t repeats = 1;
    // Tries that the first test has had already (a supervised worker that runs
    // again a test whose try ended the worker before it).
    std::uint32_t first_test_earlier_tries = 0;
    std::size_t stack_size = DEFAULT_TEST_STACK_SIZE;
    // How long a test may run in parallel mode before its timeout event.
    std::chrono::steady_clock::duration timeout_notice = std::chrono::seconds(60);
};

// Runs the tests in the given order. Returns the first I/O error of the report.
// A thread refused for another reason than a lack of resources stops the runner
// with a failure of the main thread. When the run ends early (--fail-fast in
// parallel mode, or a failed write) with tests still running, their threads are
// detached and *left_running is set: the process must then end without
// destroying its static objects, which those tests may still use.
IoStatus run_tests(std::span<const TestDescriptor* const> tests, const RunSettings& settings,
                   RunEvents& events, bool* left_running);

}  // namespace test_runner
