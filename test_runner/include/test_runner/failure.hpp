// Raising a test failure: what every check ends in.
#pragma once

#include <memory>
#include <source_location>
#include <string>
#include <utility>

namespace test_runner {

// The stack where a failure was raised; only the runner looks inside.
class CapturedStack;

// What fail() raises. It deliberately does not derive from std::exception, so
// that a test's own `catch (const std::exception&)` cannot swallow a failure.
class TestFailure {
public:
    TestFailure(std::string message, std::source_location where,
                std::shared_ptr<const CapturedStack> stack = nullptr)
        : message_(std::move(message)), where_(where), stack_(std::move(stack)) {}

    const std::string& message() const { return message_; }
    const std::source_location& where() const { return where_; }
    // The stack that fail() captured, when backtraces are on; else null.
    const CapturedStack* stack() const { return stack_.get(); }

private:
    std::string message_;
    std::source_location where_;
    std::shared_ptr<const CapturedStack> stack_;
};

// Fails the running test (or, on the runner's main thread, stops the runner)
// with the message; the failure text names the place of the call. With
// backtraces on (TEST_RUNNER_BACKTRACE), the failure carries the stack of the
// call, and its report shows it.
[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

}  // namespace test_runner
