// Breaking into a debugger where a check fails (--gtest_break_on_failure): with
// it on, every failing check and every fail() raises SIGTRAP on the calling
// thread before the failure goes on as usual. Under a debugger the test stops
// there, its function a few frames up at the check's line; without one, the
// signal ends the process.
#pragma once

namespace test_runner {

void set_break_on_failure(bool on);

// Raises SIGTRAP when breaking on failures is on; else does nothing.
void break_on_failure_point();

}  // namespace test_runner
