// How many tests may run at once.
#pragma once

#include <sched.h>

#include <cstddef>

#include "cli/run_options.hpp"
#include "core/environment.hpp"

namespace test_runner {

// --test-threads; else TEST_RUNNER_THREADS, which must hold a whole number of at
// least 1 (a malformed value stops the runner with a failure of the main
// thread); else the logical processors available to the process; else 1.
std::size_t worker_count(const RunOptions& options, const Environment& env);

// The count when nothing sets one: the processors of the set the process may
// run on (null when it could not be read), else the hardware's count of
// threads (0 when unknown), else 1.
std::size_t default_worker_count(const cpu_set_t* affinity, unsigned hardware_threads);

}  // namespace test_runner
