// A test that calls exit() or quick_exit() on its own thread ends the process
// in the middle of the run, and the program would end with the test's status:
// 0 for exit(0), a failure reported as a success. Once installed, such an end
// writes the test's captured output to standard output, as a crash does, then
// "error: test ended the process with exit status {n}" to standard error
// ("error: test ended the process with quick_exit": no handler of quick_exit
// is told its status), and ends the process with exit status 101 at once: the
// report stops there, and a test driver's premature-exit file stays. An exit
// on another thread (the runner's, one that a test started) is not watched.
// _Exit and _exit end the process without running any handler: nothing can
// catch those.
//
// For runs in this process only: a supervised worker has handlers of its own
// that tell its supervisor which test ended it (supervise/worker_watch.hpp).
#pragma once

namespace test_runner {

// Registers the handlers with on_exit and at_quick_exit. Idempotent.
void install_test_exit_report();

}  // namespace test_runner
