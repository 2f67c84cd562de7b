/*
 * Checks how skip() ends a test: TestSkipped is thrown out of the body and becomes an ignored
 * result with the reason, unless a check had already failed. The fixture runs bodies through
 * run_test_body on a named thread of their own. The last test calls skip() straight from
 * GoogleTest's thread, where a TestFailure is expected instead. One test goes around the run and
 * hands a TestSkipped to record_skip, to check that the reason is copied.
 */
#include "exec/test_skip.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/check_record.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/test_body.hpp"
#include "exec/thread_identity.hpp"
#include "test_runner/test_runner.hpp"

namespace test_runner {
namespace {

class SkipTest : public testing::Test {
protected:
    void SetUp() override {
        install_capturing_streams();
        configure_failure_reports(MapEnvironment());
        (void)take_backtrace_note();
    }

    static CompletedTest run(const TestDescriptor& desc, TestBodySettings settings = {}) {
        CompletedTest done;
        std::thread([&] {
            set_current_thread_identity(desc.name, 3);
            done = run_test_body(desc, settings);
        }).join();
        return done;
    }
};

void skips_with_reason() {
    std::cout << "looked for the file\n";
    // The reason is a temporary string, destroyed as the exception leaves this statement, so the
    // message must have been copied by then.
    skip(std::string("no ") + "config file");
}
void skips_without_reason() {
    skip();
}
void skips_then_fails() {
    skip("first");
    // skip leaves the body by an exception. If it returned, this line would turn the expected
    // ignored result into a failed one.
    fail("never reached");
}
// A test's own catch-all handler for std::exception lets a skip through.
void skips_through_a_handler() {
    // This works as long as TestSkipped does not derive from std::exception. If it did, the
    // handler would catch it and the test would fail.
    try {
        skip("through");
    } catch (const std::exception&) {
        fail("caught as a std::exception");
    }
}

// What every format reads of a skipped test: an ignored result with the
// reason, no time and no output; the descriptor stays as declared.
TEST_F(SkipTest, ASkippedTestIsRecordedAsAnIgnoredOne) {
    struct Case {
        const char* label;
        TestDescriptor desc;
        std::optional<std::string> message;
    };
    // The second case expects no message although its descriptor has one: `set before` is not a
    // fallback for a missing reason. The last case expects the skip to win over should_panic, so
    // it counts neither as the awaited failure nor as a test that did not fail.
    const std::vector<Case> cases = {
        {"with a reason",
         {.name = "a", .ignore_message = "set before", .test_fn = skips_with_reason},
         "no config file"},
        {"without a reason, over an ignore message of the descriptor",
         {.name = "b", .ignore_message = "set before", .test_fn = skips_without_reason},
         std::nullopt},
        {"before a failure", {.name = "c", .test_fn = skips_then_fails}, "first"},
        {"through a std::exception handler",
         {.name = "d", .test_fn = skips_through_a_handler},
         "through"},
        {"in a should_panic test",
         {.name = "e", .should_panic = ShouldPanic::yes(), .test_fn = skips_with_reason},
         "no config file"},
    };
    for (const Case& c : cases) {
        const CompletedTest done = run(c.desc, {.capture = true});
        EXPECT_EQ(done.result, TestResult::ignored(c.message)) << c.label;
        EXPECT_FALSE(done.desc.ignore) << c.label;
        EXPECT_EQ(done.desc.ignore_message, c.desc.ignore_message) << c.label;
        EXPECT_EQ(done.desc.name, c.desc.name) << c.label;
        // skips_with_reason prints a line before it skips, so the empty output means that text
        // captured up to the skip is dropped.
        EXPECT_EQ(done.output, "") << c.label;
    }
}

void fails_a_check_then_skips() {
    // Records the failure and returns, unlike fail, so the body does reach the skip below.
    record_failed_check(std::source_location::current(), "a check", "");
    skip("too late");
}

// A skip does not hide a check that already failed: the test fails by it.
TEST_F(SkipTest, AfterAFailedCheckTheTestFails) {
    const CompletedTest done = run({.name = "f", .test_fn = fails_a_check_then_skips});
    EXPECT_EQ(done.result, TestResult::failed());
    EXPECT_FALSE(done.desc.ignore);
    // Cuts out the last line. The output ends in a newline, so the search for the one before it
    // starts at size - 2: in `ab\n1 check failed\n`, 18 characters long, it starts at 16, finds 2
    // and cuts from 3. With a single line rfind gives npos, npos + 1 wraps to 0 and the whole
    // output is compared.
    EXPECT_EQ(done.output.substr(done.output.rfind('\n', done.output.size() - 2) + 1),
              "1 check failed\n");
}

// The reason is the runner's own copy: the test's text may be gone by the time
// the report is written.
TEST_F(SkipTest, TheReasonOutlivesTheTestsText) {
    std::string reason = "temporary reason";
    CompletedTest done;
    {
        TestSkipped skipped(reason);
        record_skip(done, skipped);
    }
    // The exception is already destroyed and the source string now changes too, so a result that
    // merely pointed at either text would no longer read `temporary reason`.
    reason.assign("overwritten value");
    EXPECT_EQ(done.result.ignore_message, "temporary reason");
}

// Off a test's own thread nothing can be skipped: skip fails there instead,
// at the place of its caller.
TEST(Skip, OutsideATestFailsAtTheCallersLine) {
    struct Case {
        const char* label;
        void (*call)();
        std::uint_least32_t line;
    };
    // __LINE__ + 1 is the line of the lambda that follows. The two must stay next to each other,
    // and the skip call on the lambda's first line, or the expected line is wrong.
    static constexpr std::uint_least32_t WITH_REASON = __LINE__ + 1;
    static constexpr auto with_reason = [] { skip("not in a test"); };
    static constexpr std::uint_least32_t WITHOUT_REASON = __LINE__ + 1;
    static constexpr auto without_reason = [] { skip(); };
    const Case cases[] = {
        {"with a reason", with_reason, WITH_REASON},
        {"without a reason", without_reason, WITHOUT_REASON},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "skip returned: " << c.label;
        } catch (const TestFailure& failure) {
            EXPECT_EQ(failure.message(), "test_runner::skip() called outside a test's own thread")
                << c.label;
            // file_name() returns a C string; wrapping it in a view compares the characters
            // instead of the pointers.
            EXPECT_EQ(std::string_view(failure.where().file_name()),
                      "test_runner/tests/exec/test_skip_test.cpp")
                << c.label;
            EXPECT_EQ(failure.where().line(), c.line) << c.label;
        } catch (const TestSkipped&) {
            ADD_FAILURE() << "skipped outside a test: " << c.label;
        }
    }
}

}  // namespace
}  // namespace test_runner
