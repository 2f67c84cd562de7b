// Breaking into a debugger where a check fails.
#include "core/failure_break.hpp"

#include <atomic>
#include <csignal>

namespace test_runner {

namespace {

std::atomic<bool> break_on_failure{false};

}  // namespace

void set_break_on_failure(bool on) {
    break_on_failure.store(on, std::memory_order_relaxed);
}

void break_on_failure_point() {
    if (break_on_failure.load(std::memory_order_relaxed))
        (void)std::raise(SIGTRAP);
}

}  // namespace test_runner
