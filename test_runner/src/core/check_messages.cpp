// The failure texts of the checks: a first line naming what was asserted, the
// author's message after it, then the values, one labelled line each.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "test_runner/assertions.hpp"
#include "test_runner/failure.hpp"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define TEST_RUNNER_HAS_CXXABI 1
#endif

namespace test_runner::detail {

namespace {

struct Labelled {
    std::string_view label;
    std::string_view value;
};

// "assertion `{claim}` failed", ": {message}" when there is one, then the
// values with their labels right-aligned one space in from the margin:
// "  left: 2\n right: 1".
std::string check_text(std::string_view claim, std::string_view message,
                       std::initializer_list<Labelled> values) {
    std::size_t width = 0;
    for (const Labelled& value : values)
        width = std::max(width, value.label.size());
    std::string text = "assertion `";
    text += claim;
    text += "` failed";
    if (!message.empty()) {
        text += ": ";
        text += message;
    }
    for (const Labelled& value : values) {
        text += '\n';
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
    return "?";
}

// The name of a type as written in source where the ABI can tell it
// ("std::runtime_error"), else as the compiler records it.
std::string type_name(const std::type_info& type) {
#ifdef TEST_RUNNER_HAS_CXXABI
    int status = 0;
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
        throw;
    } catch (const TestFailure&) {
        throw;
    } catch (const std::exception& error) {
        return type_name(typeid(error)) + "(" + quoted_literal(error.what()) + ")";
    } catch (...) {
#ifdef TEST_RUNNER_HAS_CXXABI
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

void condition_failed(std::string_view condition, std::string_view message,
                      std::source_location where) {
    if (!message.empty())
        fail(std::string(message), where);
    fail("assertion failed: " + std::string(condition), where);
}

void comparison_failed(Comparison comparison, std::string_view left, std::string_view right,
                       std::string_view message, std::source_location where) {
    std::string claim = "left ";
    claim += operator_text(comparison);
    claim += " right";
    fail(check_text(claim, message, {{"left", left}, {"right", right}}), where);
}

void near_failed(std::string_view left, std::string_view right, std::string_view tolerance,
                 std::string_view message, std::source_location where) {
    fail(check_text("|left - right| <= tolerance", message,
                    {{"left", left}, {"right", right}, {"tolerance", tolerance}}),
         where);
}

void threw_other(std::string_view expression, std::string_view expected, std::string_view message,
                 std::source_location where) {
    const std::string thrown = current_exception_text();
    fail(check_text(throws_claim(expression, expected), message, {{"threw", thrown}}), where);
}

void threw_nothing(std::string_view expression, std::string_view expected, std::string_view message,
                   std::source_location where) {
    fail(check_text(throws_claim(expression, expected), message, {{"threw", "nothing"}}), where);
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
    if (value != nullptr) {
        text += " with ";
        text += *value;
    }
    fail(std::move(text), where);
}

}  // namespace test_runner::detail
