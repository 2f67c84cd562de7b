// Raising test failures.
#include <string>
#include <utility>

#include "core/backtrace_mode.hpp"
#include "core/captured_stack.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

void fail(std::string message, std::source_location where) {
    std::shared_ptr<const CapturedStack> stack;
    if (backtrace_mode() != BacktraceMode::off)
        stack = CapturedStack::capture();
    throw TestFailure(std::move(message), where, std::move(stack));
}

}  // namespace test_runner
