// Skipping a test at run time.
#include "exec/test_skip.hpp"

#include <string>

#include "exec/test_body.hpp"
#include "test_runner/failure.hpp"
#include "test_runner/failure_message.hpp"

namespace test_runner {

namespace {

[[noreturn]] void skip_with(TestSkipped skipped, std::source_location where) {
    // Only the test's own thread ends the test; elsewhere the exception would
    // end a thread, or the run, that nothing skips.
    if (current_test() == nullptr)
        fail("test_runner::skip() called outside a test's own thread", where);
    // Nor can it end the test from a fixture's destructor, which must not
    // throw: the process ends there, and says why.
    if (detail::NothrowChecks::active()) {
        fail("test_runner::skip() called in a fixture's destructor, where it cannot end the test",
             where);
    }
    throw skipped;
}

}  // namespace

void skip(std::source_location where) {
    skip_with(TestSkipped(), where);
}

void skip(std::string_view reason, std::source_location where) {
    skip_with(TestSkipped(std::string(reason)), where);
}

void record_skip(CompletedTest& done, const TestSkipped& skipped) {
    done.result = TestResult::ignored();
    if (skipped.has_reason())
        done.result.ignore_message = std::string(skipped.reason());
    done.exec_time.reset();
    done.output.clear();
}

}  // namespace test_runner
