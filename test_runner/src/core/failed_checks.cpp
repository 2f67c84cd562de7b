// The failed non-fatal checks of one test, and the list of tests running.
#include "core/failed_checks.hpp"

#include <utility>

namespace test_runner {

namespace {

// The running records, newest first. A test starts and ends a record once,
// so the lock is taken twice per test; charges are failures, rare by nature.
std::mutex running_mutex;
FailedChecks* newest_running = nullptr;

}  // namespace

FailedChecks::FailedChecks(std::string_view test_name) : test_name_(test_name) {
    const std::lock_guard<std::mutex> running(running_mutex);
    next_running_ = newest_running;
    if (newest_running != nullptr)
        newest_running->previous_running_ = this;
    newest_running = this;
    listed_ = true;
}

FailedChecks::~FailedChecks() {
    (void)close();
}

bool FailedChecks::add(const CheckPlace& where, const std::shared_ptr<const CapturedStack>& stack,
                       std::string_view text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closed_)
        return false;
    count_locked(where, stack);
    summary_.texts += text;
    return true;
}

std::size_t FailedChecks::count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return summary_.count;
}

FailedChecks::Summary FailedChecks::close() {
    const std::lock_guard<std::mutex> running(running_mutex);
    if (listed_) {
        if (previous_running_ != nullptr)
            previous_running_->next_running_ = next_running_;
        else
            newest_running = next_running_;
        if (next_running_ != nullptr)
            next_running_->previous_running_ = previous_running_;
        previous_running_ = next_running_ = nullptr;
        listed_ = false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    return std::exchange(summary_, {});
}

std::string FailedChecks::charge_running(const CheckPlace& where,
                                         const std::shared_ptr<const CapturedStack>& stack,
                                         std::string_view text) {
    std::string names;
    const std::lock_guard<std::mutex> running(running_mutex);
    for (FailedChecks* checks = newest_running; checks != nullptr; checks = checks->next_running_) {
        const std::lock_guard<std::mutex> lock(checks->mutex_);
        checks->count_locked(where, stack);
        checks->summary_.charged_texts += text;
        // Newest first in the list: the names come out in the reverse order.
        names.insert(0, names.empty() ? std::string(checks->test_name_)
                                      : std::string(checks->test_name_) + ", ");
    }
    return names;
}

void FailedChecks::count_locked(const CheckPlace& where,
                                const std::shared_ptr<const CapturedStack>& stack) {
    if (summary_.count++ == 0) {
        summary_.first_place = where;
        summary_.first_stack = stack;
    }
}

}  // namespace test_runner
