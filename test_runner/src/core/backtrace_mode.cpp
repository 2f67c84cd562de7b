// The process's backtrace mode.
#include "core/backtrace_mode.hpp"

#include <atomic>

namespace test_runner {

namespace {

// Holds one process-wide mode, which is derived from the environment separately and takes effect
// only through set_backtrace_mode.
std::atomic<BacktraceMode> mode{BacktraceMode::off};

}  // namespace

BacktraceMode backtrace_mode_of(const Environment& env) {
    const std::optional<std::string> value = env.get("TEST_RUNNER_BACKTRACE");
    // A set but empty variable is not "0", so it selects short_frames.
    if (!value || *value == "0")
        return BacktraceMode::off;
    return *value == "full" ? BacktraceMode::full : BacktraceMode::short_frames;
}

void set_backtrace_mode(BacktraceMode new_mode) {
    // Relaxed order suffices because no other data is published along with the mode.
    mode.store(new_mode, std::memory_order_relaxed);
}

BacktraceMode backtrace_mode() {
    return mode.load(std::memory_order_relaxed);
}

}  // namespace test_runner
