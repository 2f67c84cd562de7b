// Raising test failures.
#include <pthread.h>

#include <string>
#include <utility>

#include "core/backtrace_mode.hpp"
#include "core/captured_stack.hpp"
#include "core/check_binding.hpp"
#include "core/check_record.hpp"
#include "core/failure_break.hpp"
#include "core/failure_piece.hpp"
#include "test_runner/context.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

void fail(std::string message, std::source_location where) {
    // Within a piece of a failure's text the failure ends that piece, which
    // shows that it could not be written; writing the notes here could run
    // the very debug_text that failed, again and again.
    if (detail::making_failure_piece())
        throw TestFailure(std::move(message), where);
    break_on_failure_point();
    std::string context = detail::context_lines();
    if (bound_checks() == nullptr && !is_runner_thread()) {
        record_failed_check(where, message, context, CheckEnding::ends_thread);
        pthread_exit(nullptr);
    }
    std::shared_ptr<const CapturedStack> stack;
    if (backtrace_mode() != BacktraceMode::off)
        stack = CapturedStack::capture();
    throw TestFailure(std::move(message), where, std::move(stack), std::move(context));
}

}  // namespace test_runner
