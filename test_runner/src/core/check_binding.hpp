// Which test the calling thread's checks count for: the test running on it,
// or, on a helper thread, the test that started the helper. A thread bound to
// no test (one a test started with std::thread, a library's pool) has its
// failed checks charged to every running test (FailedChecks::charge_running).
#pragma once

#include <cstddef>
#include <memory>

#include "core/failed_checks.hpp"

namespace test_runner {

// Binds the record to the calling thread for the scope's life, which keeps it
// alive; the previous binding comes back at its end. The thread keeps a plain
// pointer: a test thread that binds a record registers nothing to destroy.
class CheckBinding {
public:
    explicit CheckBinding(std::shared_ptr<FailedChecks> checks);
    CheckBinding(const CheckBinding&) = delete;
    CheckBinding& operator=(const CheckBinding&) = delete;
    ~CheckBinding();

private:
    std::shared_ptr<FailedChecks> checks_;
    FailedChecks* previous_;
};

// The record bound to the calling thread, or null.
FailedChecks* bound_checks();
// The same, shared: for a thread that a test starts, which works for it.
std::shared_ptr<FailedChecks> bound_failed_checks();

// How many checks the test that the calling thread works for has failed so
// far; 0 on a thread bound to no test. Read after the test function has
// returned, it counts everything the test did (a fixture's destructor too).
std::size_t failed_check_count();

// Marks the calling thread as the runner's own (a test thread): a fatal check
// there always raises its failure, before, during and after the test. On any
// other thread bound to no test, a failed fatal check ends that thread.
void mark_runner_thread();
bool is_runner_thread();

}  // namespace test_runner
