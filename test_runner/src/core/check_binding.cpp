// Which test the calling thread's checks count for.
#include "core/check_binding.hpp"

#include <unistd.h>

#include <utility>

namespace test_runner {

namespace {

std::shared_ptr<FailedChecks>& binding() {
    thread_local std::shared_ptr<FailedChecks> bound;
    return bound;
}

thread_local bool runner_thread = false;

}  // namespace

CheckBinding::CheckBinding(std::shared_ptr<FailedChecks> checks)
    : previous_(std::exchange(binding(), std::move(checks))) {}

CheckBinding::~CheckBinding() {
    binding() = std::move(previous_);
}

const std::shared_ptr<FailedChecks>& bound_failed_checks() {
    return binding();
}

std::size_t failed_check_count() {
    const std::shared_ptr<FailedChecks>& checks = binding();
    return checks ? checks->count() : 0;
}

void mark_runner_thread() {
    runner_thread = true;
}

bool is_runner_thread() {
    // The process's first thread runs main: the runner's main thread, or the
    // main of a program that calls the runner itself. Ending it would end
    // the program, so it counts as the runner's whether marked or not.
    return runner_thread || gettid() == getpid();
}

}  // namespace test_runner
