// The failure texts of the checks: a first line naming what was asserted, the
// author's message after it, then the values, one labelled line each, then
// the notes on their differences.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/line_diff.hpp"
#include "core/staged_failure.hpp"
#include "test_runner/assertions.hpp"
#include "test_runner/failure.hpp"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
// Builds the records of failed checks and turns them into text. The stage_ functions start a
// StagedFailure with staged(), add what their kind of check knows, such as labelled values or
// notes, and hand it to stage(). failure_text_of later renders such a record, merging the streamed
// text into the message. expect_ok_failed and expect_err_failed skip the record and pass a
// finished text to fail().
#define TEST_RUNNER_HAS_CXXABI 1
#endif

namespace test_runner::detail {

namespace {

// "assertion `{claim}` failed", ": {message}" when there is one, then the
// values with their labels right-aligned one space in from the margin:
// "  left: 2\n right: 1".
std::string check_text(std::string_view claim, std::string_view after_claim,
                       std::string_view message,
                       const std::vector<StagedFailure::Labelled>& values) {
    // The widest label sets the column for all of them, so it has to be known before the first
    // line is written.
    std::size_t width = 0;
    for (const auto& value : values)
        width = std::max(width, value.label.size());
    std::string text = "assertion `";
    text += claim;
    text += '`';
    text += after_claim;
    text += " failed";
    if (!message.empty()) {
        text += ": ";
        text += message;
    }
    for (const auto& value : values) {
        text += '\n';
        // With "tolerance" (9 letters) as the widest label, "left" gets 1 + 9 - 4 = 6 spaces and
        // "tolerance" gets 1. The unsigned subtraction cannot wrap, since width is the maximum.
        text.append(1 + width - value.label.size(), ' ');
        text += value.label;
        text += ": ";
        text += value.value;
    }
    return text;
}

std::string_view operator_text(Comparison comparison) {
    switch (comparison) {
        case Comparison::eq:
            return "==";
        case Comparison::ne:
            return "!=";
        case Comparison::lt:
            return "<";
        case Comparison::le:
            return "<=";
        case Comparison::gt:
            return ">";
        case Comparison::ge:
            return ">=";
    }
    // Reached only by a value that is none of the enumerators. Without a default case, compilers
    // can warn when a new enumerator has no branch.
    return "?";
}

// The name of a type as written in source where the ABI can tell it
// ("std::runtime_error"), else as the compiler records it.
std::string type_name(const std::type_info& type) {
#ifdef TEST_RUNNER_HAS_CXXABI
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with free, not
    // delete.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && name)
        return name.get();
#endif
    return type.name();
}

// What the exception being handled is: its type and, for a std::exception,
// its what() as a quoted literal. A test failure is passed on unchanged.
std::string current_exception_text() {
    try {
        // Rethrows the exception being handled so that the handlers below can sort it by type.
        // With none being handled, this would end the program through std::terminate.
        throw;
    } catch (const TestFailure&) {
        // Leaves this function, and with it stage_threw_other, before anything is staged.
        throw;
    } catch (const std::exception& error) {
        // typeid on the reference gives the thrown object's own type, so a std::runtime_error is
        // not reported as std::exception.
        return type_name(typeid(error)) + "(" + quoted_literal(error.what()) + ")";
    } catch (...) {
#ifdef TEST_RUNNER_HAS_CXXABI
        // Names thrown values outside std::exception, such as "int" for a thrown 3. The pointer is
        // null for an exception that did not come from C++.
        if (const std::type_info* type = abi::__cxa_current_exception_type())
            return type_name(*type);
#endif
        return "an exception of unknown type";
    }
}

std::string throws_claim(std::string_view expression, std::string_view expected) {
    std::string claim(expression);
    claim += " throws ";
    claim += expected;
    return claim;
}

}  // namespace

StagedFailure staged(Severity severity, std::string claim, std::string_view message,
                     std::source_location where) {
    StagedFailure failure;
    failure.severity = severity;
    failure.where = where;
    failure.claim = std::move(claim);
    // Copies the text, so the caller's view need not outlive the call.
    failure.message = message;
    return failure;
}

std::string failure_text_of(const StagedFailure& failure) {
    std::string message = failure.message;
    // Message "a" and streamed "b" become "a b"; a streamed text alone gets no leading space.
    if (!failure.streamed.empty()) {
        if (!message.empty())
            message += ' ';
        message += failure.streamed;
    }
    // For a plain condition the message replaces the whole text, and the claim shows only without
    // one: "assertion failed: x > 0". Values and notes are not rendered on this path.
    if (failure.condition)
        return message.empty() ? "assertion failed: " + failure.claim : message;
    std::string text = check_text(failure.claim, failure.after_claim, message, failure.values);
    if (!failure.notes.empty()) {
        text += '\n';
        // Drops the last character of the notes, so they must end in one that can go, such as a
        // line break. The check for empty notes keeps size() - 1 from wrapping.
        text.append(failure.notes, 0, failure.notes.size() - 1);
    }
    return text;
}

void stage_condition(Severity severity, std::string_view condition, std::string_view message,
                     std::source_location where) {
    StagedFailure failure = staged(severity, std::string(condition), message, where);
    // Makes failure_text_of choose the short form without the "assertion `...` failed" frame.
    failure.condition = true;
    stage(std::move(failure));
}

void stage_comparison(Severity severity, Comparison comparison, std::string left, std::string right,
                      std::string_view message, std::source_location where, std::string notes) {
    std::string claim = "left ";
    claim += operator_text(comparison);
    claim += " right";
    StagedFailure failure = staged(severity, std::move(claim), message, where);
    failure.values = {{"left", std::move(left)}, {"right", std::move(right)}};
    failure.notes = std::move(notes);
    stage(std::move(failure));
}

void stage_near(Severity severity, std::string left, std::string right, std::string tolerance,
                std::string_view message, std::source_location where) {
    StagedFailure failure = staged(severity, "|left - right| <= tolerance", message, where);
    failure.values = {{"left", std::move(left)},
                      {"right", std::move(right)},
                      {"tolerance", std::move(tolerance)}};
    stage(std::move(failure));
}

void stage_threw_other(Severity severity, std::string_view expression, std::string_view expected,
                       std::string_view message, std::source_location where) {
    // Must run inside a catch handler, because the text comes from the exception being handled. It
    // comes first so that a rethrown test failure leaves no half-made record.
    std::string thrown = current_exception_text();
    StagedFailure failure = staged(severity, throws_claim(expression, expected), message, where);
    failure.values = {{"threw", std::move(thrown)}};
    stage(std::move(failure));
}

void stage_threw_nothing(Severity severity, std::string_view expression, std::string_view expected,
                         std::string_view message, std::source_location where) {
    StagedFailure failure = staged(severity, throws_claim(expression, expected), message, where);
    // Gives, for example, "assertion `f() throws E` failed" followed by the line " threw:
    // nothing".
    failure.values = {{"threw", "nothing"}};
    stage(std::move(failure));
}

void expect_ok_failed(std::string_view context, std::string_view error,
                      std::source_location where) {
    std::string text(context);
    text += ": ";
    text += error;
    fail(std::move(text), where);
}

void expect_err_failed(std::string_view context, const std::string* value,
                       std::source_location where) {
    std::string text(context);
    text += ": expected an error, but it succeeded";
    // A null value means there is nothing to print, and the text then stops at "succeeded".
    if (value != nullptr) {
        text += " with ";
        text += *value;
    }
    fail(std::move(text), where);
}

std::string text_difference(std::string_view left, std::string_view right) {
    // Two single-line texts get no diff. An empty result used as notes adds nothing in
    // failure_text_of; one line break on either side is enough for a diff.
    if (left.find('\n') == std::string_view::npos && right.find('\n') == std::string_view::npos)
        return {};
    return line_diff(left, right);
}

}  // namespace test_runner::detail
