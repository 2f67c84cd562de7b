// Completed tests on their way from the test threads to the main thread.
#include "run/completion_queue.hpp"

#include <sched.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "run/one_cpu_set.hpp"

namespace test_runner {

CompletionQueue::CompletionQueue(std::size_t capacity)
    : ring_(std::max<std::size_t>(capacity, 1)) {}

void CompletionQueue::push(Completion completion) {
    const std::optional<cpu_set_t> here =
        completion.place_runner ? one_cpu_set(completion.cpu) : std::nullopt;
    if (here) {
        // Under a lock of its own: the runner, which takes the queue's lock to
        // wake, never waits for a move to end.
        const std::lock_guard lock(placing_);
        if (runner_ != 0) {
            // Marked first: a thread the runner makes once it has moved sees it.
            runner_placed_.store(true);
            (void)sched_setaffinity(runner_, sizeof *here, &*here);
        }
    }
    {
        const std::lock_guard lock(mutex_);
        if (count_ == ring_.size()) {
            // More than the room made (a test left running after the run
            // ended, say): the ring grows, in order.
            std::vector<Completion> larger(ring_.size() * 2);
            for (std::size_t i = 0; i < count_; ++i)
                larger[i] = std::move(ring_[(head_ + i) % ring_.size()]);
            ring_ = std::move(larger);
            head_ = 0;
        }
        ring_[(head_ + count_) % ring_.size()] = std::move(completion);
        ++count_;
    }
    ready_.notify_one();
}

std::optional<Completion> CompletionQueue::pop_until(
    std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return count_ != 0; }))
        return std::nullopt;
    return take_front();
}

Completion CompletionQueue::pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return count_ != 0; });
    return take_front();
}

void CompletionQueue::place_runner(pid_t runner) {
    const std::lock_guard lock(placing_);
    runner_ = runner;
}

Completion CompletionQueue::take_front() {
    Completion next = std::move(ring_[head_]);
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return next;
}

}  // namespace test_runner
