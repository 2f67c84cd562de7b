// Completed tests on their way from the test threads to the main thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "core/test_result.hpp"

namespace test_runner {

struct Completion {
    std::size_t slot = 0;  // the running test it belongs to
    CompletedTest test;
    // The thread's exit actions, run after the record was settled, ended by a
    // failure: the test then fails whatever its record says.
    bool exit_actions_failed = false;
    int cpu = -1;  // the processor the record was handed over on; -1 when unknown
    // The test kept its processor busy: the runner goes where it ended
    // (CompletionQueue::place_runner).
    bool place_runner = false;
};

// A ring of completions made up front: a test thread's push moves its record
// in and allocates nothing (the thread then frees nothing of the runner's
// either, and its end does no allocator's work).
class CompletionQueue {
public:
    // Room for as many completions at once without allocating: one per slot.
    explicit CompletionQueue(std::size_t capacity);

    void push(Completion completion);
    // The next completion; none when the deadline passes first.
    std::optional<Completion> pop_until(std::chrono::steady_clock::time_point deadline);
    Completion pop();

    // Lets a push whose completion asks for it move the runner (the system's
    // number of the thread that pops) to the one processor the completion was
    // handed over on. 0: no push moves it, from the moment this returns. That
    // processor is about to fall idle: the runner wakes there instead of
    // beside a test still running, and makes the next test's thread there.
    void place_runner(pid_t runner);
    // Whether a push has moved the runner, or the runner keeps to one
    // processor of its own accord (runner_kept_in_place): a thread it makes
    // from then on starts on one processor and must take the run's set back.
    bool runner_placed() const { return runner_placed_.load(); }
    void runner_kept_in_place() { runner_placed_.store(true); }

private:
    // The oldest completion; the lock must be held and the queue not empty.
    Completion take_front();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Completion> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::mutex placing_;
    pid_t runner_ = 0;  // under placing_
    std::atomic<bool> runner_placed_{false};
};

}  // namespace test_runner
