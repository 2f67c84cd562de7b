// Raising test failures, and the text of a failed equality check.
#include <string>
#include <string_view>

#include "core/backtrace_mode.hpp"
#include "core/captured_stack.hpp"
#include "test_runner/assertions.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

void fail(std::string message, std::source_location where) {
    std::shared_ptr<const CapturedStack> stack;
    if (backtrace_mode() != BacktraceMode::off)
        stack = CapturedStack::capture();
    throw TestFailure(std::move(message), where, std::move(stack));
}

namespace detail {

std::string equality_failure_message(std::string_view left, std::string_view right) {
    std::string message = "assertion `left == right` failed\n  left: ";
    message += left;
    message += "\n right: ";
    message += right;
    return message;
}

}  // namespace detail

}  // namespace test_runner
