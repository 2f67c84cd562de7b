/*
 * Runs small test functions through run_test_body and compares the CompletedTest that comes back:
 * status, output, raised failure, measured time and properties. The fixture gives a fresh thread
 * the test's name and the number 7 before the body starts, which is why expected texts read
 * `thread 'fails' (7)`. Some bodies store their own source location in a global as they fail, so
 * expected lines and columns follow the code when it moves. Such a body must have run before an
 * expectation is built from its global. Failure-report settings outlast a single test, so the
 * fixture resets them before and after.
 */
#include "exec/test_body.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/thread_identity.hpp"
#include "test_runner/test_runner.hpp"

// A test outside namespace test_runner, whose frames a backtrace shows.
namespace user_tests {

// Written on the test's thread and read by the backtrace test after that thread has been joined,
// so a plain global is enough.
std::source_location fail_place;

// Kept out of line so that the function has a stack frame of its own. Inlined into its caller, it
// could lose the frame 0 that the backtrace test expects.
[[gnu::noinline]] void fails_in_a_test() {
    // The assignment sits inside the call so that the recorded line is the line of the call
    // itself: the failure's heading and the backtrace frame are both compared with it.
    test_runner::fail("it broke", fail_place = std::source_location::current());
}

}  // namespace user_tests

namespace test_runner {
namespace {

class RunTestBody : public testing::Test {
protected:
    void SetUp() override {
        // Comes before a body runs, as the tests expect what a body writes to std::cout to arrive
        // in CompletedTest::output.
        install_capturing_streams();
        // Backtraces off; the one-time note, which would make results depend on
        // test order, claimed here.
        configure_failure_reports(MapEnvironment());
        (void)take_backtrace_note();
    }

    // The backtrace test switches backtraces on. An empty environment puts the setting back, so
    // that later tests do not find stack traces in their outputs.
    void TearDown() override { configure_failure_reports(MapEnvironment()); }

    // Runs on a thread of its own, named as the runner names test threads.
    static CompletedTest run(const TestDescriptor& desc, TestBodySettings settings = {}) {
        CompletedTest done;
        // join() returns after the body has ended, so desc, settings and done can be captured by
        // reference and done read without a lock. An exception leaving the lambda would call
        // std::terminate, so the throwing bodies also depend on run_test_body to catch what they
        // throw.
        std::thread([&] {
            // Set inside the lambda because the identity is that of the current thread, and before
            // the body, whose failure heading shows the name and number.
            set_current_thread_identity(desc.name, 7);
            done = run_test_body(desc, settings);
        }).join();
        return done;
    }
};

constexpr std::string_view FILE_PATH = "dir/cases.cpp";

// The start line and column show up in outputs as `dir/cases.cpp:3:4`, the place reported for an
// exception that carries none of its own, such as a std::runtime_error or an int.
TestDescriptor described(std::string_view name, void (*fn)(),
                         ShouldPanic should_panic = ShouldPanic::no()) {
    return {.name = name,
            .source_path = FILE_PATH,
            .start_line = 3,
            .start_col = 4,
            .should_panic = should_panic,
            .test_fn = fn};
}

void passes() {
    std::cout << "hello\n";
}
std::source_location fail_place;
void fails_with_message() {
    std::cout << "before\n";
    // Taken in a statement of its own and passed on explicitly, so the reported place is this line
    // and not that of the fail call below.
    fail_place = std::source_location::current();
    test_runner::fail("it broke", fail_place);
}
void throws_std() {
    throw std::runtime_error("runtime trouble");
}
void throws_int() {
    throw 5;
}

// The line and column of failures raised in the runner's own sources, which move
// whenever those sources change.
std::string runner_places_masked(std::string output) {
    // In `panicked at test_runner/src/exec/test_body.cpp:57:9:` the part `57:9` becomes
    // `<line>:<col>`. Text without the marker comes back unchanged, so the outputs of all cases
    // can go through here.
    const std::string_view marker = "panicked at test_runner/src/";
    for (std::size_t at = output.find(marker); at != std::string::npos;
         at = output.find(marker, at + 1)) {
        // find returns npos when no colon is left, and npos + 1 wraps to 0. That is why the check
        // below compares line and col with 0 but end with npos.
        const std::size_t line = output.find(':', at + marker.size()) + 1;
        const std::size_t col = output.find(':', line) + 1;
        const std::size_t end = output.find(':', col);
        if (line == 0 || col == 0 || end == std::string::npos)
            break;
        // The replaced part lies behind the marker at `at`, so that position still holds and the
        // search can go on from at + 1.
        output.replace(line, end - line, "<line>:<col>");
    }
    return output;
}

TEST_F(RunTestBody, ResultsAndCapturedOutput) {
    struct Case {
        TestDescriptor desc;
        TestStatus status;
        std::string output;
    };
    (void)run(described("warm-up", fails_with_message));
    // The warm-up run has just filled fail_place. Without it, and with no earlier test having run
    // the same body, the expected text would be built from a default source_location.
    const std::string failure_place =
        std::to_string(fail_place.line()) + ":" + std::to_string(fail_place.column());
    // The last case has no function to call and must still end as a failed test. Its place lies in
    // the runner's own source, hence the masked line and column.
    const std::vector<Case> cases = {
        {described("passes", passes), TestStatus::ok, "hello\n"},
        {described("fails", fails_with_message), TestStatus::failed,
         "before\n\nthread 'fails' (7) panicked at test_runner/tests/exec/test_body_test.cpp:" +
             failure_place + ":\nit broke\n"},
        {described("std", throws_std), TestStatus::failed,
         "\nthread 'std' (7) panicked at dir/cases.cpp:3:4:\nruntime trouble\n"},
        {described("int", throws_int), TestStatus::failed,
         "\nthread 'int' (7) panicked at dir/cases.cpp:3:4:\n"
         "the test threw an exception that is not a std::exception\n"},
        {described("none", nullptr), TestStatus::failed,
         "\nthread 'none' (7) panicked at test_runner/src/exec/test_body.cpp:<line>:<col>:\n"
         "the test has no test function\n"},
    };
    for (const auto& c : cases) {
        const CompletedTest done = run(c.desc);
        EXPECT_EQ(done.result.status, c.status) << c.desc.name;
        EXPECT_EQ(runner_places_masked(done.output), c.output) << c.desc.name;
        EXPECT_FALSE(done.exec_time.has_value());
    }
}

TEST_F(RunTestBody, BacktraceOfAFailureFollowsItsText) {
    MapEnvironment env;
    env.set("TEST_RUNNER_BACKTRACE", "1");
    configure_failure_reports(env);
    // The run has to come before the next line, since it is what sets user_tests::fail_place.
    const std::string output = run(described("fails", user_tests::fails_in_a_test)).output;
    const std::string line = std::to_string(user_tests::fail_place.line());
    // The whole output is compared, so the trace must also end after the test's own frame, with
    // none of the runner's frames listed below it.
    EXPECT_EQ(output,
              "\nthread 'fails' (7) panicked at test_runner/tests/exec/test_body_test.cpp:" + line +
                  ":" + std::to_string(user_tests::fail_place.column()) +
                  ":\nit broke\n"
                  "stack backtrace:\n"
                  "   0: user_tests::fails_in_a_test()\n"
                  "             at test_runner/tests/exec/test_body_test.cpp:" +
                  line + "\n");
    // A failure that fail() did not raise has no stack to show.
    EXPECT_EQ(run(described("std", throws_std)).output,
              "\nthread 'std' (7) panicked at dir/cases.cpp:3:4:\nruntime trouble\n");
}

TEST_F(RunTestBody, ShouldPanicTurnsResultsAround) {
    struct Case {
        ShouldPanic should_panic;
        void (*fn)();
        TestResult expected;
    };
    // An expected text is searched for within the failure message: `it broke` contains `broke` but
    // not `other`. A body that returns normally gets the same message whether or not a text was
    // expected.
    const std::vector<Case> cases = {
        {ShouldPanic::yes(), fails_with_message, TestResult::ok()},
        {ShouldPanic::yes(), passes,
         TestResult::failed_with_message("test did not fail as expected")},
        {ShouldPanic::with_message("broke"), fails_with_message, TestResult::ok()},
        {ShouldPanic::with_message("other"), fails_with_message,
         TestResult::failed_with_message("failure message did not contain the expected text\n"
                                         "  failure message: \"it broke\"\n"
                                         " expected text: \"other\"")},
        {ShouldPanic::with_message("x"), passes,
         TestResult::failed_with_message("test did not fail as expected")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(described("t", c.fn, c.should_panic)).result, c.expected);
    }
}

TEST_F(RunTestBody, CaptureOffLeavesOutputEmpty) {
    const CompletedTest done = run(described("passes", [] {}), {.capture = false});
    EXPECT_EQ(done.result.status, TestStatus::ok);
    EXPECT_EQ(done.output, "");
}

// The failure is kept apart from the output too: its message, its text as
// printed without the empty line before it, and where its printing begins.
TEST_F(RunTestBody, TheRaisedFailureIsKeptBesideTheOutput) {
    EXPECT_EQ(run(described("passes", passes)).raised, std::nullopt);
    const CompletedTest done = run(described("fails", fails_with_message));
    ASSERT_TRUE(done.raised.has_value());
    const std::string text =
        "thread 'fails' (7) panicked at test_runner/tests/exec/test_body_test.cpp:" +
        std::to_string(fail_place.line()) + ":" + std::to_string(fail_place.column()) +
        ":\nit broke\n";
    EXPECT_EQ(done.raised->message, "it broke");
    EXPECT_EQ(done.raised->text, text);
    // `before\n` is 7 characters long, so the printing begins at offset 7. What follows there is
    // the empty line and then exactly the text kept in raised->text.
    EXPECT_EQ(done.raised->output_at, std::string("before\n").size());
    EXPECT_EQ(done.output.substr(done.raised->output_at), "\n" + text);
    // No check failed before it.
    EXPECT_EQ(done.raised->checks, "");

    // The message and text are kept even with capture off. Nothing was captured ahead of the
    // failure, so its offset is 0.
    const CompletedTest uncaptured = run(described("std", throws_std), {.capture = false});
    ASSERT_TRUE(uncaptured.raised.has_value());
    EXPECT_EQ(uncaptured.raised->message, "runtime trouble");
    EXPECT_EQ(uncaptured.raised->text,
              "thread 'std' (7) panicked at dir/cases.cpp:3:4:\n"
              "runtime trouble\n");
    EXPECT_EQ(uncaptured.raised->output_at, 0U);
}

void sleeps() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Every test is timed; what the time means for its result is the run loop's
// to say (the time options).
TEST_F(RunTestBody, EveryTestIsTimed) {
    const CompletedTest done = run(described("sleeps", sleeps));
    // sleep_for waits at least the time it is given, so a lower bound is dependable. A busy
    // machine can stretch the wait, so no upper bound is checked.
    EXPECT_GE(done.measured_time, std::chrono::milliseconds(20));
    EXPECT_FALSE(done.exec_time.has_value());
}

void records_properties() {
    // The values are of different types and the test expects them back as text: 0.25 as `0.25`,
    // true as `true`.
    record_property("rows", 12);
    record_property("source", "a.csv");
    record_property("ratio", 0.25);
    record_property("done", true);
    // Again: the key keeps its place and takes the new value.
    record_property("rows", std::size_t{13});
}
void records_then_fails() {
    record_property("stage", "parsing");
    fail("bad row");
}
std::source_location elsewhere;
void records_on_another_thread() {
    std::thread([] {
        // The assignment keeps the very location that is passed on, so the test can look for the
        // same file, line and column in the output.
        record_property("where", "elsewhere", elsewhere = std::source_location::current());
    }).join();
}

// A test's properties are its record's, in the order of their keys' first
// records; they stay with a test that fails after recording them; only the
// test's own thread records them.
TEST_F(RunTestBody, PropertiesOfTheTest) {
    const CompletedTest done = run(described("records", records_properties));
    EXPECT_EQ(done.properties,
              (std::vector<TestProperty>{
                  {"rows", "13"}, {"source", "a.csv"}, {"ratio", "0.25"}, {"done", "true"}}));
    EXPECT_EQ(run(described("fails", records_then_fails)).properties,
              (std::vector<TestProperty>{{"stage", "parsing"}}));
    EXPECT_EQ(run(described("passes", passes)).properties, std::vector<TestProperty>{});
    // On a thread of no test it fails there, as a check does, at the call.
    testing::internal::CaptureStderr();
    const CompletedTest other = run(described("other", records_on_another_thread));
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(other.properties, std::vector<TestProperty>{});
    // The body itself returns normally after its join. The result is failed through the check
    // recorded from the other thread; an exception leaving that thread would have ended the
    // process instead.
    EXPECT_EQ(other.result, TestResult::failed());
    EXPECT_NE(other.output.find("check failed at " + std::string(elsewhere.file_name()) + ":" +
                                std::to_string(elsewhere.line()) + ":" +
                                std::to_string(elsewhere.column()) +
                                ":\ntest_runner::record_property() called outside a test's own "
                                "thread\n"),
              std::string::npos)
        << other.output;
}

}  // namespace
}  // namespace test_runner
