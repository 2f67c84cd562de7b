// Which test the calling thread's checks count for.
#include "core/check_binding.hpp"

#include <unistd.h>

#include <utility>

namespace test_runner {

namespace {

thread_local FailedChecks* bound = nullptr;

thread_local bool runner_thread = false;

}  // namespace

CheckBinding::CheckBinding(std::shared_ptr<FailedChecks> checks)
    : checks_(std::move(checks)), previous_(std::exchange(bound, checks_.get())) {}

CheckBinding::~CheckBinding() {
    bound = previous_;
}

FailedChecks* bound_checks() {
    return bound;
}

std::shared_ptr<FailedChecks> bound_failed_checks() {
    return bound != nullptr ? bound->shared_from_this() : nullptr;
}

std::size_t failed_check_count() {
    return bound != nullptr ? bound->count() : 0;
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
