// Completed tests on their way from the test threads to the main thread.
#include "run/completion_queue.hpp"

namespace test_runner {

void CompletionQueue::push(Completion completion) {
    {
        const std::lock_guard lock(mutex_);
        items_.push_back(std::move(completion));
    }
    ready_.notify_one();
}

std::optional<Completion> CompletionQueue::pop_until(
    std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return !items_.empty(); }))
        return std::nullopt;
    return take_front();
}

Completion CompletionQueue::pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !items_.empty(); });
    return take_front();
}

Completion CompletionQueue::take_front() {
    Completion next = std::move(items_.front());
    items_.pop_front();
    return next;
}

}  // namespace test_runner
