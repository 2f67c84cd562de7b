// The runner's entry and everything a test program needs: registration
// (TR_TEST), the checks, the failure type.
//
// Output capture: what a test prints through std::cout, std::cerr and std::clog
// on its own thread is kept in a buffer of that test, and shown only in the
// report (for a failing test, or for every test with --show-output). Output of C
// stdio (printf, puts, fwrite to stdout) is not captured. Threads that a test
// starts itself are not captured either: what they print goes straight to the
// process's standard output or standard error, even while capture is on.
#pragma once

#include <functional>
#include <source_location>
#include <span>

#include "test_runner/assertions.hpp"
#include "test_runner/registration.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// Parses the command line, then lists or runs the tests; returns the exit
// status (0, or 101 for a failed test, a rejected command line or an I/O error
// while reporting). main returns what it returns. A list with two tests of one
// name, or a test without a function, is refused before anything else: one
// "error: " line on standard error and 101.
//
// When a run ends while tests are still running (--fail-fast, or a report that
// cannot be written), the process ends inside this call with that status: the
// tests' threads are not waited for, and static objects that they may still use
// are not destroyed.
int test_main_static(int argc, char** argv, std::span<const TestDescriptor> tests);

// Runs action on the test's own thread when the thread ends, after the test's
// result has been handed to the runner (actions run last registered first). A
// failure raised by an action cannot change that result any more; the runner
// then fails the test with "panicked after reporting success". Its failure text
// goes straight to standard error, since capture has ended.
void at_test_thread_exit(std::function<void()> action,
                         std::source_location where = std::source_location::current());

}  // namespace test_runner
