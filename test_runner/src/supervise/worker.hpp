// The worker side of a supervised run: this program started again by its
// supervisor, which gives it the tests to run; it runs them as an unsupervised
// run would, and streams the run events to the supervisor, which alone reports.
#pragma once

#include <optional>
#include <span>

#include "core/environment.hpp"
#include "run/test_run.hpp"
#include "supervise/worker_setting.hpp"

namespace test_runner {

// The worker setting of this process, taken out of its environment so that
// programs that its tests start do not take themselves for workers; none when
// the process is no worker (a malformed value counts as none).
std::optional<WorkerSetting> take_worker_setting(const Environment& env);

// Runs the worker: greets the supervisor, reads its plan, runs the planned tests
// with the settings of the command line (the plan says how many at a time),
// streaming every event, and sends done. The process then ends with the
// returned status; *left_running as for run_tests. A failure of the run loop
// (a thread refused) is told to the supervisor before it goes on up.
int run_worker(const WorkerSetting& setting, std::span<const TestDescriptor> tests,
               RunSettings settings, bool* left_running);

}  // namespace test_runner
