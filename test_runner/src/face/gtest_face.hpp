// The GoogleTest face of a test program: the same tests, checks, failure texts
// and run loop (parallel, captured, supervised, retried) behind GoogleTest's
// command line and outputs, for the tools that know GoogleTest (IDE test
// explorers, CMake's GoogleTest module, debuggers started by them). The
// program takes it when an argument starts with "--gtest_" or the setting
// TEST_RUNNER_GTEST=1 is given (gtest_command_line.hpp); otherwise nothing of
// it runs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/environment.hpp"
#include "supervise/worker_setting.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// Lists or runs the tests as the command line asks; returns the exit status:
// 0, or 1 for a failed test, a refused command line, a refused setting or an
// I/O error. worker: this process is a supervised run's worker, which runs
// what its supervisor sends. *left_running as for run_tests.
int run_gtest_face(const std::vector<std::string>& args, std::span<const TestDescriptor> tests,
                   const Environment& env, const std::optional<WorkerSetting>& worker,
                   bool* left_running);

}  // namespace test_runner
