// The runner's entry and everything a test program needs: registration
// (TR_TEST, TR_TEST_F, TR_TEST_CASES, TR_SUITE, TR_SUITE_TEST), shared
// fixtures, the checks, context notes, the failure type, skipping at run time.
// Typed tests come with typed_tests.hpp, gMock's matchers with gmock.hpp.
//
// Output capture: what a test prints through std::cout, std::cerr and std::clog
// on its own thread is kept in a buffer of that test, and shown only in the
// report (for a failing test, or for every test with --show-output). Output of C
// stdio (printf, puts, fwrite to stdout) is not captured. Threads that a test
// starts itself with std::thread are not captured either: what they print goes
// straight to the process's standard output or standard error, even while
// capture is on; a test_runner::HelperThread (helper_thread.hpp) works for its
// test, and its output is captured.
#pragma once

#include <span>

#include "test_runner/assertions.hpp"
#include "test_runner/context.hpp"
#include "test_runner/death.hpp"
#include "test_runner/fixture.hpp"
#include "test_runner/more_checks.hpp"
#include "test_runner/record_property.hpp"
#include "test_runner/registration.hpp"
#include "test_runner/shared_fixture.hpp"
#include "test_runner/skip.hpp"
#include "test_runner/suite.hpp"
#include "test_runner/suite_tests.hpp"
#include "test_runner/test_cases.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// Parses the command line, then lists or runs the tests; returns the exit
// status (0, or 101 for a failed test, a rejected command line or an I/O error
// while reporting). main returns what it returns. A list with two tests of one
// name, or a test without a function, is refused before anything else: one
// "error: " line on standard error and 101.
//
// Under a test driver such as Bazel, a run follows the driver's environment
// settings: TEST_TOTAL_SHARDS and TEST_SHARD_INDEX (run one shard of the selected
// tests; a malformed pair stops the program with exit status 101 before anything
// runs), TEST_SHARD_STATUS_FILE (created to show that sharding is understood),
// XML_OUTPUT_FILE (the run's JUnit document also goes there), TESTBRIDGE_TEST_ONLY
// (the filter when the command line gives none) and TEST_PREMATURE_EXIT_FILE
// (there from the start, removed when this call returns or ends the process).
// Without them nothing changes. The call takes these settings out of the
// process's environment as it reads them, so that programs that tests start do
// not see them.
//
// When a run ends while tests are still running (--fail-fast, or a report that
// cannot be written), the process ends inside this call with that status: the
// tests' threads are not waited for, and static objects that they may still use
// are not destroyed.
int test_main_static(int argc, char** argv, std::span<const TestDescriptor> tests);

}  // namespace test_runner
