// Completed tests on their way from the test threads to the main thread.
#pragma once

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

private:
    // The oldest completion; the lock must be held and the queue not empty.
    Completion take_front();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Completion> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace test_runner
