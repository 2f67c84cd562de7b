// Failures that end the process at once: std::terminate and std::abort (an
// exception escaping a noexcept function or a thread a test started, a failed
// assert()). While capture is on, the running test's captured output is
// written to standard output first, so that it is not lost; then the failure
// text (and the backtrace of a failure raised through fail() while backtraces
// are on) goes to standard error and the process ends by SIGABRT.
//
// A terminate on a thread that a test started itself is reported with that
// thread's name ("<unnamed>"); no test's output is bound to such a thread.
#pragma once

namespace test_runner {

// Installs the terminate handler and the SIGABRT handler. Idempotent.
void install_fatal_failure_handlers();

// From now on the failure text of a terminate on a test's thread is appended to
// the test's captured output instead of going out with it: a supervised worker
// sends that output to its supervisor when the process ends. Without a capture
// buffer bound to the thread, the text still goes to standard error.
void keep_fatal_failure_texts_with_output();

}  // namespace test_runner
