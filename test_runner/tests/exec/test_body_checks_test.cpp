// A test's failed non-fatal checks as run_test_body sees them: the test's
// failure at the first of them, the count, and checks on threads of no test.
#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "core/check_binding.hpp"
#include "core/check_record.hpp"
#include "core/failed_checks.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/test_body.hpp"
#include "exec/thread_identity.hpp"
#include "test_runner/failure.hpp"
#include "test_runner/thread_exit.hpp"

// A test outside namespace test_runner, whose frames a backtrace shows.
namespace user_tests {

std::source_location check_place;

[[gnu::noinline]] void fails_a_check_then_returns() {
    test_runner::record_failed_check(check_place = std::source_location::current(), "first", "");
    test_runner::record_failed_check(std::source_location::current(), "second", "");
}

}  // namespace user_tests

namespace test_runner {
namespace {

class TestBodyChecks : public testing::Test {
protected:
    void SetUp() override {
        install_capturing_streams();
        configure_failure_reports(MapEnvironment());
        (void)take_backtrace_note();
    }

    static CompletedTest run(const TestDescriptor& desc) {
        CompletedTest done;
        std::thread([&] {
            set_current_thread_identity(desc.name, 7);
            done = run_test_body(desc, {});
        }).join();
        return done;
    }
};

TestDescriptor described(std::string_view name, void (*fn)(),
                         ShouldPanic should_panic = ShouldPanic::no()) {
    return {.name = name,
            .source_path = "dir/cases.cpp",
            .start_line = 3,
            .start_col = 4,
            .should_panic = should_panic,
            .test_fn = fn};
}

constexpr std::source_location FIRST = std::source_location::current();
constexpr std::source_location SECOND = std::source_location::current();

std::string place(std::source_location where) {
    return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
           std::to_string(where.column());
}

std::vector<std::size_t> counts_seen;

void fails_one_check() {
    record_failed_check(FIRST, "first lines\nsecond line", "");
}
void fails_two_checks() {
    counts_seen.push_back(failed_check_count());
    record_failed_check(FIRST, "one", "");
    counts_seen.push_back(failed_check_count());
    record_failed_check(SECOND, "two", "context: a note\n");
    counts_seen.push_back(failed_check_count());
}
void fails_a_check_then_an_assertion() {
    record_failed_check(FIRST, "one", "");
    fail("then fatal", SECOND);
}
void fails_a_check_on_a_thread_of_no_test() {
    std::thread([] { record_failed_check(SECOND, "on the side", ""); }).join();
}

// The failure keeps the checks' texts apart, as printed before it.
TEST_F(TestBodyChecks, FailedChecksFailTheTestAtTheFirstOfThem) {
    const std::string one_check =
        "check failed at " + place(FIRST) + ":\nfirst lines\nsecond line\n";
    const std::string two_checks = "check failed at " + place(FIRST) + ":\none\ncheck failed at " +
                                   place(SECOND) + ":\ntwo\ncontext: a note\n";
    const std::string check_then_fatal = "check failed at " + place(FIRST) + ":\none\n";
    struct Case {
        TestDescriptor desc;
        TestResult result;
        std::string output;
        std::string message;
        std::string checks;
    };
    const std::vector<Case> cases = {
        {described("one", fails_one_check), TestResult::failed(),
         one_check + "\nthread 'one' (7) panicked at " + place(FIRST) + ":\n1 check failed\n",
         "1 check failed", one_check},
        {described("two", fails_two_checks), TestResult::failed(),
         two_checks + "\nthread 'two' (7) panicked at " + place(FIRST) + ":\n2 checks failed\n",
         "2 checks failed", two_checks},
        // A later fatal failure ends the test as it always did.
        {described("fatal", fails_a_check_then_an_assertion), TestResult::failed(),
         check_then_fatal + "\nthread 'fatal' (7) panicked at " + place(SECOND) + ":\nthen fatal\n",
         "then fatal", check_then_fatal},
        // The count is the failure's message, which should_panic reads.
        {described("panics", fails_two_checks, ShouldPanic::with_message("2 checks failed")),
         TestResult::ok(), "", "2 checks failed", two_checks},
    };
    for (const Case& c : cases) {
        const CompletedTest done = run(c.desc);
        EXPECT_EQ(done.result, c.result) << c.desc.name;
        if (c.result.status != TestStatus::ok) {
            EXPECT_EQ(done.output, c.output) << c.desc.name;
        }
        ASSERT_TRUE(done.raised.has_value()) << c.desc.name;
        EXPECT_EQ(done.raised->message, c.message) << c.desc.name;
        EXPECT_EQ(done.raised->checks, c.checks) << c.desc.name;
        // The final failure's text follows the checks' in the output.
        if (c.result.status != TestStatus::ok) {
            EXPECT_EQ(done.output.substr(0, done.raised->output_at), c.checks) << c.desc.name;
        }
    }
}

TEST_F(TestBodyChecks, CountSoFarIsTheTestsOwn) {
    counts_seen.clear();
    (void)run(described("two", fails_two_checks));
    EXPECT_EQ(counts_seen, (std::vector<std::size_t>{0, 1, 2}));
    // No test on this thread: nothing counted, whatever ran before.
    EXPECT_EQ(failed_check_count(), 0u);
}

// A thread that the test starts without binding it belongs to no test: its
// check goes straight to standard error and counts for every running test.
TEST_F(TestBodyChecks, CheckOnAThreadOfNoTestCountsForTheRunningTests) {
    testing::internal::CaptureStderr();
    const CompletedTest done = run(described("side", fails_a_check_on_a_thread_of_no_test));
    const std::string standard_error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(done.result, TestResult::failed());
    const std::string text = "check failed at " + place(SECOND) + ":\non the side\n";
    EXPECT_EQ(standard_error, text +
                                  "note: this thread belongs to no test; the failure counts for "
                                  "every test running: side\n");
    const std::string charged = text +
                                "note: this failure came from a thread that belongs to no test; "
                                "it counts for every test running\n";
    EXPECT_EQ(done.output,
              charged + "\nthread 'side' (7) panicked at " + place(SECOND) + ":\n1 check failed\n");
    ASSERT_TRUE(done.raised.has_value());
    EXPECT_EQ(done.raised->checks, charged);
}

// With backtraces on, the test's failure shows the stack of its first failed
// check.
TEST_F(TestBodyChecks, TheFailureShowsTheStackOfTheFirstCheck) {
    MapEnvironment env;
    env.set("TEST_RUNNER_BACKTRACE", "1");
    configure_failure_reports(env);
    const std::string output = run(described("t", user_tests::fails_a_check_then_returns)).output;
    configure_failure_reports(MapEnvironment());
    const std::string line = std::to_string(user_tests::check_place.line());
    const std::string at = place(user_tests::check_place);
    EXPECT_EQ(output.substr(output.find("\nthread")),
              "\nthread 't' (7) panicked at " + at +
                  ":\n2 checks failed\n"
                  "stack backtrace:\n"
                  "   0: user_tests::fails_a_check_then_returns()\n"
                  "             at test_runner/tests/exec/test_body_checks_test.cpp:" +
                  line + "\n");
}

// After the test's result, a failed check in an action at the thread's end
// fails the thread, as a failed assertion there does; its text goes to
// standard error, since capture has ended.
TEST_F(TestBodyChecks, ACheckInAnExitActionFailsTheThread) {
    bool ended_by_failure = false;
    CompletedTest done;
    testing::internal::CaptureStderr();
    std::thread([&] {
        set_current_thread_identity("t", 7);
        done = run_test_body(
            described(
                "t",
                [] { at_test_thread_exit([] { record_failed_check(FIRST, "at exit", ""); }); }),
            {});
        ended_by_failure = run_thread_exit_actions();
    }).join();
    const std::string standard_error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(done.result, TestResult::ok());
    EXPECT_TRUE(ended_by_failure);
    EXPECT_EQ(standard_error, "check failed at " + place(FIRST) +
                                  ":\nat exit\n\nthread 't' (7) panicked at " + place(FIRST) +
                                  ":\n1 check failed\n");
}

TEST(FailedChecksRecord, ChargesEveryRunningRecordAndNoClosedOne) {
    FailedChecks first("first");
    FailedChecks second("second");
    FailedChecks closed("closed");
    (void)closed.close();
    EXPECT_EQ(FailedChecks::charge_running(FIRST, nullptr, "text\n"), "first, second");
    EXPECT_FALSE(closed.add(SECOND, nullptr, "refused\n"));
    EXPECT_TRUE(second.add(SECOND, nullptr, "own\n"));
    EXPECT_TRUE(second.add(SECOND, nullptr, "own again\n"));
    const FailedChecks::Summary summary = second.close();
    EXPECT_EQ(summary.count, 3u);
    EXPECT_EQ(summary.first_place.line(), FIRST.line());
    EXPECT_EQ(summary.texts, "own\nown again\n");
    EXPECT_EQ(summary.charged_texts, "text\n");
    EXPECT_EQ(FailedChecks::charge_running(FIRST, nullptr, "more\n"), "first");
    EXPECT_EQ(first.count(), 2u);
}

// A record that outlives its test (held by a thread the test left running)
// refuses checks: they go to standard error, counted for no closed test.
TEST(FailedChecksRecord, ACheckAfterTheTestEndedIsNotLost) {
    const auto checks = std::make_shared<FailedChecks>("gone");
    (void)checks->close();
    testing::internal::CaptureStderr();
    {
        const CheckBinding bound(checks);
        record_failed_check(FIRST, "late", "");
        EXPECT_EQ(failed_check_count(), 0u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "check failed at " + place(FIRST) +
                  ":\nlate\nnote: this thread belongs to no test, and no test is running\n");
}

}  // namespace
}  // namespace test_runner
