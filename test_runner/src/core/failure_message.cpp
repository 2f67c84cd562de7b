// The message streamed after a check, and what a failed check does with it.
#include "test_runner/failure_message.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// The failures taken by messages and not raised yet, innermost last: a check
// in a streamed operand raises its own before the outer one is raised. One
// whose streamed operand threw stays until the thread ends.
std::vector<std::unique_ptr<StagedFailure>>& in_flight() {
    thread_local std::vector<std::unique_ptr<StagedFailure>> failures;
    return failures;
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
        in_flight().push_back(std::make_unique<StagedFailure>(std::move(*failure)));
        staged_ = in_flight().back().get();
        failure.reset();
    }
}

void FailureMessage::append(std::string_view text) {
    if (staged_ != nullptr)
        staged_->streamed += text;
}

void FailureMessage::raise() {
    std::vector<std::unique_ptr<StagedFailure>>& failures = in_flight();
    const auto mine = std::find_if(failures.rbegin(), failures.rend(),
                                   [&](const auto& failure) { return failure.get() == staged_; });
    if (staged_ == nullptr || mine == failures.rend())
        return;
    const std::unique_ptr<StagedFailure> failure = std::move(*mine);
    failures.erase(std::next(mine).base());
    staged_ = nullptr;
    std::string text = failure_text_of(*failure);
    if (failure->severity == Severity::fatal && nothrow_depth == 0)
        fail(std::move(text), failure->where);
    record_failed_check(failure->where, text, context_lines());
}

NothrowChecks::NothrowChecks() {
    ++nothrow_depth;
}

NothrowChecks::~NothrowChecks() {
    --nothrow_depth;
}

}  // namespace test_runner::detail
