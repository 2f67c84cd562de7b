// Raising a test failure: what every check ends in.
#pragma once

#include <source_location>
#include <string>
#include <utility>

namespace test_runner {

// What fail() raises. It deliberately does not derive from std::exception, so
// that a test's own `catch (const std::exception&)` cannot swallow a failure.
class TestFailure {
public:
    TestFailure(std::string message, std::source_location where)
        : message_(std::move(message)), where_(where) {}

    const std::string& message() const { return message_; }
    const std::source_location& where() const { return where_; }

private:
    std::string message_;
    std::source_location where_;
};

// Fails the running test (or, on the runner's main thread, stops the runner)
// with the message; the failure text names the place of the call.
[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

}  // namespace test_runner
