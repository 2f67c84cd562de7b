// Skipping a test at run time.
#include "exec/test_skip.hpp"

#include <string>

#include "exec/test_body.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

[[noreturn]] void skip_with(TestSkipped skipped) {
    // Only the test's own thread ends the test; elsewhere the exception would
    // end a thread, or the run, that nothing skips.
    if (current_test() == nullptr)
        fail("test_runner::skip() called outside a test's own thread");
    throw skipped;
}

}  // namespace

void skip() {
    skip_with(TestSkipped());
}

void skip(std::string_view reason) {
    skip_with(TestSkipped(std::string(reason)));
}

void record_skip(CompletedTest& done, const TestSkipped& skipped) {
    done.result = TestResult::ignored();
    if (skipped.has_reason())
        done.result.ignore_message = std::string(skipped.reason());
    done.exec_time.reset();
    done.output.clear();
}

}  // namespace test_runner
