// Who ended a worker process that ended before its run loop did, and the
// failed try that its end becomes: the test whose thread crashed or called
// exit(), the test past its time limit, or the only test in flight. No
// processes here: the supervisor says what it saw, and gets the verdict.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/test_result.hpp"
#include "supervise/worker_messages.hpp"

namespace test_runner {

// What the supervisor saw of a worker that ended without its done message.
struct WorkerEnding {
    // The first crashed or exited message, and its test (NO_TEST: a thread of
    // no test).
    std::optional<MessageKind> ending_kind{};
    std::uint32_t ending_test = NO_TEST;
    std::optional<std::uint32_t> ending_value{};  // the signal, or exit()'s status
    // The test the supervisor ended the worker for: past its time limit.
    std::optional<std::uint32_t> hung{};
    int wait_status = 0;
    // The tests whose try had started and not ended, in start order.
    std::span<const std::uint32_t> in_flight{};
    // Whether the worker started or settled any test at all.
    bool started_any = false;
};

struct Blame {
    // The test to blame: its try failed with the worker's end.
    std::optional<std::uint32_t> culprit{};
    // The worker named a test that had been reported already (a thread it left
    // behind, or its exit actions): its report stands; nobody in flight is to
    // blame, and they run again.
    std::optional<std::uint32_t> finished_culprit{};
    // Nobody was named and several tests were in flight: they run again one at
    // a time, so that the one that ends its worker alone is named.
    bool suspects = false;
    // The worker ended without starting a single test: another would too.
    bool stuck = false;
};

// reported: whether a test's result has been reported; planned: whether the
// worker had the test in its plan (a test named before its try's start was
// read is still in flight).
Blame blame_for(const WorkerEnding& ending, const std::function<bool(std::uint32_t)>& reported,
                const std::function<bool(std::uint32_t)>& planned);

// What the culprit's failed try shows of the end, after what it had printed:
// "error: test crashed: signal 11 (SIGSEGV)", "error: test ended the process
// with exit status 3", "error: test timed out after 1s" (and the hung thread's
// frames), or, named by nobody, how the worker ended.
struct CulpritTexts {
    std::string crash_output;
    std::string hang_output;
    std::string hang_backtrace;
};
CompletedTest culprit_try(const WorkerEnding& ending, std::uint32_t culprit, CulpritTexts texts,
                          const std::optional<std::string>& time_limit_text, Duration ran_for);

}  // namespace test_runner
