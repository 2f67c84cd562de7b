// The watch of a supervised worker over its test threads: which test each
// thread runs, an alternate signal stack for each, and the handlers that tell
// the supervisor which test ended the process (a fatal signal, exit() or
// quick_exit() on the test's thread) and report a test that has run past its
// time limit (its output, and with backtraces on its frames).
#pragma once

#include <pthread.h>

#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exec/test_watch.hpp"
#include "supervise/supervisor_pipes.hpp"
#include "supervise/worker_messages.hpp"

namespace test_runner {

class WorkerWatch final : public TestWatch {
public:
    // pipes: to the supervisor; tests: the program's list; plan: the tests
    // this worker runs.
    WorkerWatch(SupervisorPipes& pipes, std::span<const TestDescriptor> tests,
                std::span<const PlanEntry> plan);

    // Installs the handlers of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, of
    // the signal that asks a thread for its report, and of exit() and
    // quick_exit(). Once per process.
    void install();

    // The index of a planned test in the program's list, by its name.
    std::uint32_t index_of(const TestDescriptor& desc) const;

    void test_begins(const TestDescriptor& desc) override;
    void test_ends(const TestDescriptor& desc) override;

    // Has the thread of the test send what it has printed, and its frames when
    // backtraces are on, then sends hang_report_done. Waits at most a second
    // for the thread. Called by the thread that reads the supervisor's commands.
    void report_hung(std::uint32_t test);

private:
    SupervisorPipes& pipes_;
    std::unordered_map<std::string_view, std::uint32_t> index_;
    // The thread of each test in flight, by index; for report_hung.
    std::mutex threads_mutex_;
    std::unordered_map<std::uint32_t, pthread_t> threads_;
};

}  // namespace test_runner
