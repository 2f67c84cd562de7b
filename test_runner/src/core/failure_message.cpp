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
#include "core/failure_piece.hpp"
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
// whose streamed operand threw is recorded as its message is destroyed.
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

std::unique_ptr<StagedFailure> FailureMessage::take() {
    std::vector<std::unique_ptr<StagedFailure>>& failures = in_flight();
    const auto mine = std::find_if(failures.rbegin(), failures.rend(),
                                   [&](const auto& failure) { return failure.get() == staged_; });
    staged_ = nullptr;
    if (mine == failures.rend())
        return nullptr;
    std::unique_ptr<StagedFailure> failure = std::move(*mine);
    failures.erase(std::next(mine).base());
    return failure;
}

void FailureMessage::record_unraised() noexcept {
    // Out of memory here, the failure is lost rather than the process.
    try {
        const std::unique_ptr<StagedFailure> failure = take();
        if (failure == nullptr)
            return;
        if (!failure->streamed.empty() && failure->streamed.back() != ' ')
            failure->streamed += ' ';
        failure->streamed +=
            "(the rest of the message could not be written: it threw an exception)";
        record_failed_check(failure->where, failure_text_of(*failure), context_lines());
    } catch (...) {
    }
}

void FailureMessage::raise() {
    if (staged_ == nullptr)
        return;
    const std::unique_ptr<StagedFailure> failure = take();
    if (failure == nullptr)
        return;
    std::string text = failure_text_of(*failure);
    if ((failure->severity == Severity::fatal && nothrow_depth == 0) || making_failure_piece())
        fail(std::move(text), failure->where);
    record_failed_check(failure->where, text, context_lines());
}

NothrowChecks::NothrowChecks() {
    ++nothrow_depth;
}

NothrowChecks::~NothrowChecks() {
    --nothrow_depth;
}

bool NothrowChecks::active() {
    return nothrow_depth > 0;
}

}  // namespace test_runner::detail
