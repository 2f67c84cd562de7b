// Whether failures raised through fail() carry the stack they were raised on,
// and how much of it their report shows.
#pragma once

#include "core/environment.hpp"

namespace test_runner {

enum class BacktraceMode {
    // No stack is captured.
    off,
    // The test's own frames: the runner's machinery around them is left out.
    short_frames,
    // Every frame.
    full,
};

// TEST_RUNNER_BACKTRACE: unset or "0" is off, "full" is full, any other value
// shows the test's own frames.
BacktraceMode backtrace_mode_of(const Environment& env);

// The mode of the process, set once at start (off until then). fail() reads it
// on every failure; a relaxed load is all that backtraces cost while off.
void set_backtrace_mode(BacktraceMode mode);
BacktraceMode backtrace_mode();

}  // namespace test_runner
