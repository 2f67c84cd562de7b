// The message streamed after a check, and what a failed check does with it.
#include "test_runner/failure_message.hpp"

#include <charconv>
#include <optional>
#include <utility>

#include "core/check_record.hpp"
#include "core/staged_failure.hpp"
#include "test_runner/context.hpp"
#include "test_runner/failure.hpp"

namespace test_runner::detail {

namespace {

// The failure that the calling thread's check staged, until its message takes
// it: the two are one expression, so at most one waits at a time.
std::optional<StagedFailure>& waiting() {
    thread_local std::optional<StagedFailure> failure;
    return failure;
}

thread_local int nothrow_depth = 0;

template <class Float>
std::string shortest(Float value) {
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

}  // namespace

void stage(StagedFailure failure) {
    waiting() = std::move(failure);
}

std::string shortest_number_text(float value) {
    return shortest(value);
}

std::string shortest_number_text(double value) {
    return shortest(value);
}

std::string shortest_number_text(long double value) {
    return shortest(value);
}

FailureMessage::FailureMessage() : staged_(nullptr) {
    std::optional<StagedFailure>& failure = waiting();
    if (failure) {
        staged_ = new StagedFailure(std::move(*failure));
        failure.reset();
    }
}

FailureMessage::~FailureMessage() {
    delete staged_;
}

void FailureMessage::raise() {
    if (staged_ == nullptr)
        return;
    const StagedFailure failure = std::move(*staged_);
    delete std::exchange(staged_, nullptr);
    std::string text = failure_text_of(failure, streamed_);
    if (failure.severity == Severity::fatal && nothrow_depth == 0)
        fail(std::move(text), failure.where);
    record_failed_check(failure.where, text, context_lines());
}

NothrowChecks::NothrowChecks() {
    ++nothrow_depth;
}

NothrowChecks::~NothrowChecks() {
    --nothrow_depth;
}

}  // namespace test_runner::detail
