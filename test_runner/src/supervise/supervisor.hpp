// The supervising side of a supervised run: the selected tests run in worker
// processes (this program started again), one at a time, each running its
// tests with the run loop of an unsupervised run and sending its run events
// here, where they go to the same reporter. A worker that ends early (a crash,
// exit() in a test, a test past its time limit) costs only the test that ended
// it: its end becomes a failed try of that test, which the next worker's run
// loop settles as any other (tried again, or reported failed with how it
// ended); the tests that ran beside it run again there, and the run goes on.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/supervision_setting.hpp"
#include "core/io.hpp"
#include "report/run_events.hpp"
#include "run/test_run.hpp"

namespace test_runner {

struct SupervisorOptions {
    // The program's arguments, argv[0] first: the workers get the same.
    std::vector<std::string> args;
    std::optional<TimeLimit> time_limit;
};

struct SupervisedRun {
    // The run stopped as an unsupervised run stops at a failure of its main
    // thread (which a worker has printed), or because no worker could run a
    // test: no summary; exit status 101.
    bool stopped = false;
    // A worker ended in a way that no test's report tells (it crashed after
    // its test had finished, or ended with several tests in flight and none of
    // them did so alone, or failed at its exit): exit status 101 whatever the
    // tests' verdict. A line on standard error has said why.
    bool troubled = false;
};

// Runs the selected tests (pointers into program_tests, in run order) under
// supervision, sending their events to `events`. Returns the first error of
// the report. A worker that cannot be started stops the runner with a failure
// of the main thread.
IoResult<SupervisedRun> supervise_tests(std::span<const TestDescriptor* const> selected,
                                        std::span<const TestDescriptor> program_tests,
                                        const RunSettings& settings,
                                        const SupervisorOptions& options, RunEvents& events);

}  // namespace test_runner
