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
                std::shared_ptr<const CapturedStack> stack = nullptr, std::string context = {})
        : message_(std::move(message)),
          where_(where),
          stack_(std::move(stack)),
          context_(std::move(context)) {}

    const std::string& message() const { return message_; }
    const std::source_location& where() const { return where_; }
    // The stack that fail() captured, when backtraces are on; else null.
    const CapturedStack* stack() const { return stack_.get(); }
    // The lines of the context notes alive where it was raised (TR_CONTEXT,
    // TR_CAPTURE), each ending in "\n"; the report shows them after the
    // message.
    const std::string& context() const { return context_; }

private:
    std::string message_;
    std::source_location where_;
    std::shared_ptr<const CapturedStack> stack_;
    std::string context_;
};

// Fails the running test (or, on the runner's main thread, stops the runner)
// with the message; the failure text names the place of the call. With
// backtraces on (TEST_RUNNER_BACKTRACE), the failure carries the stack of the
// call, and its report shows it.
//
// On a thread that belongs to no test (one that a test started with
// std::thread rather than test_runner::HelperThread), nothing would catch the
// failure for a test, and at the top of the thread it would end the process:
// there it is written as a failed check, counted for every test running, and
// the thread ends (pthread_exit: the thread's objects are destroyed as the
// stack unwinds).
[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

}  // namespace test_runner
