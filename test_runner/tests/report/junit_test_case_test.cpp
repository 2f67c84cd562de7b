// The test case that both JUnit writers build from a completed test's record.
#include "report/junit_test_case.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_runner {
namespace {

using std::chrono::milliseconds;

// Puts a try on one line so that a mismatch is easy to read: status number, time in nanoseconds,
// output, then the raised failure's message, or a dash when nothing was raised.
std::string try_text(const JunitTry& one) {
    return std::to_string(static_cast<int>(one.result.status)) + " " +
           std::to_string(one.time.count()) + " " + one.output + "|" +
           (one.raised ? one.raised->message : std::string("-"));
}

// A test that failed twice and passed on its third try: a try each, oldest
// first, all of them owned copies of the record's.
TEST(JunitTestCase, HoldsEveryTryOfTheRecordInOrder) {
    std::string name = "words::flaky";
    CompletedTest record{
        {.name = name, .test_type = TestType::unit}, TestResult::ok(), milliseconds(3), "third\n"};
    record.measured_time = milliseconds(3);
    // Only the tries before the last go here; the record's own result and output make the third.
    // In the RaisedFailure, 6 is the length of "first\n", the offset in the output at which the
    // failure begins.
    record.earlier_tries = {
        {TestResult::failed(), "first\n", milliseconds(1), RaisedFailure{"one", "one\n", 6}},
        {TestResult::time_limit_exceeded(), "second\n", milliseconds(2), std::nullopt},
    };
    const JunitTestCase test_case = JunitTestCase::of(record);
    // The record's strings are overwritten after the copy, so a test case that kept views of them
    // would show X characters below.
    name.assign(name.size(), 'X');
    record.output.assign(record.output.size(), 'X');
    record.earlier_tries[0].output.assign(3, 'X');

    EXPECT_EQ(test_case.name, "words::flaky");
    EXPECT_EQ(test_case.test_type, TestType::unit);
    EXPECT_EQ(test_case.exec_time, milliseconds(3));
    std::vector<std::string> tries;
    for (const JunitTry& one : test_case.tries)
        tries.push_back(try_text(one));
    // The leading numbers are the statuses: 1 for failed, 4 for over the time limit, 0 for ok. One
    // millisecond is 1,000,000 ticks.
    EXPECT_EQ(tries, (std::vector<std::string>{"1 1000000 first\n|one", "4 2000000 second\n|-",
                                               "0 3000000 third\n|-"}));
    // The sum over the tries, 1 + 2 + 3 ms, whereas exec_time is 3 ms.
    EXPECT_EQ(test_case.time(), milliseconds(6));
    EXPECT_FALSE(test_case.failed());
    EXPECT_FALSE(test_case.skipped());
}

// The outcome is the last try's.
TEST(JunitTestCase, TheLastTryDecides) {
    struct Case {
        TestResult last;
        bool failed;
        bool skipped;
    };
    const std::vector<Case> cases = {
        {TestResult::ok(), false, false},
        {TestResult::failed(), true, false},
        {TestResult::failed_with_message("m"), true, false},
        {TestResult::time_limit_exceeded(), true, false},
        {TestResult::ignored("later"), false, true},
    };
    for (const Case& c : cases) {
        CompletedTest record{{.name = "t"}, c.last, std::nullopt, ""};
        // A failed try comes before each outcome, so counting an earlier failure as the test's own
        // would show in the ok and ignored rows.
        record.earlier_tries = {{TestResult::failed(), "", {}, std::nullopt}};
        const JunitTestCase test_case = JunitTestCase::of(record);
        const auto status = static_cast<int>(c.last.status);
        EXPECT_EQ(test_case.failed(), c.failed) << status;
        EXPECT_EQ(test_case.skipped(), c.skipped) << status;
        EXPECT_EQ(test_case.last().result, c.last) << status;
    }
}

TEST(JunitTry, FailureTypeAndWhatTheTestPrintedItself) {
    // "said\n" takes 5 characters, the offset given in raised below. The empty line that sets the
    // failure's text apart stands at that offset.
    const std::string output = "said\n\nthread 't' panicked at a.cpp:1:1:\nbroke\n";
    const RaisedFailure raised{"broke", "thread 't' panicked at a.cpp:1:1:\nbroke\n", 5};
    struct Case {
        const char* what;
        JunitTry one;
        std::string_view type;
        std::string_view printed;
    };
    // The output is cut only for a plain failure with a raised failure recorded: it then ends at
    // offset 5 and leaves "said\n". With the runner's own message the output stays whole, because
    // the raised text is not the failure reported there. An empty type means that the try has no
    // failure.
    const std::vector<Case> cases = {
        {"passed", {TestResult::ok(), {}, output, std::nullopt}, "", output},
        {"passed by failing (should_panic): the output whole",
         {TestResult::ok(), {}, output, raised},
         "",
         output},
        {"failed by the failure it raised: the output before it",
         {TestResult::failed(), {}, output, raised},
         "assert",
         "said\n"},
        {"failed with nothing raised to tell apart",
         {TestResult::failed(), {}, output, std::nullopt},
         "assert",
         output},
        {"the runner's own failure: the output whole, what was raised explains it",
         {TestResult::failed_with_message("did not contain the text"), {}, output, raised},
         "assert",
         output},
        {"over its time limit",
         {TestResult::time_limit_exceeded(), {}, output, std::nullopt},
         "timeout",
         output},
        {"ignored", {TestResult::ignored("later"), {}, "", std::nullopt}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.one.failure_type(), c.type) << c.what;
        EXPECT_EQ(c.one.printed(), c.printed) << c.what;
    }
}

// The failed checks' texts, as printed among what the test printed itself,
// stand before the final failure in its text, an empty line between as on the
// console, and are not part of what the test printed.
TEST(JunitTry, TheFailedChecksGoWithTheFailure) {
    const std::string a =
        "check failed at a.cpp:3:5:\nassertion `left == right` failed\n"
        "  left: 1\n right: 2\n";
    const std::string b = "check failed at a.cpp:4:5:\nassertion failed: ok\ncontext: row 2\n";
    const std::string charged =
        "check failed at a.cpp:9:9:\non the side\nnote: this failure came from a thread that "
        "belongs to no test; it counts for every test running\n";
    // A line of a message that reads like the start of a check.
    const std::string odd = "check failed at a.cpp:5:5:\nexpected\ncheck failed at x\n";
    const std::string final_text = "thread 't' panicked at a.cpp:3:5:\n2 checks failed\n";
    struct Case {
        const char* what;
        std::string before_failure;
        // The checks' texts in the order the failure lists them, which need not be their order in
        // before_failure.
        std::string checks;
        std::string printed;
    };
    // Each check's text is taken out wherever it stands and the rest closes up, so before, a,
    // between, b, after leaves before, between, after. A check listed twice is removed twice. In
    // the helper's case the list has a first but the output has b first, so a single forward pass
    // looking for them in list order would miss one. The odd check holds a line that looks like
    // the start of another check, so such lines alone cannot mark where a text ends.
    const std::vector<Case> cases = {
        {"between and around what the test printed", "before\n" + a + "between\n" + b + "after\n",
         a + b, "before\nbetween\nafter\n"},
        {"after a line the test left open", "no line break" + a, a, "no line break"},
        {"the same check failing twice", a + "again\n" + a, a + a, "again\n"},
        {"a helper's check, which comes into the output when the helper is joined",
         "main\n" + b + "helper\n" + a, a + b, "main\nhelper\n"},
        {"charged to the test from a thread of no test, after its own", a + charged, a + charged,
         ""},
        {"a message line that starts like a check", "x\n" + odd + "y\n", odd, "x\ny\n"},
        {"no check failed", "printed\n", "", "printed\n"},
    };
    for (const Case& c : cases) {
        // The line break added here is the empty line before the final failure. It stands at the
        // offset before_failure.size(), for "printed\n" at 8, and so is not part of what the test
        // printed.
        const std::string output = c.before_failure + "\n" + final_text;
        const JunitTry one{
            TestResult::failed(),
            {},
            output,
            RaisedFailure{"2 checks failed", final_text, c.before_failure.size(), c.checks}};
        EXPECT_EQ(one.raised_failure_text(),
                  c.checks.empty() ? final_text : c.checks + "\n" + final_text)
            << c.what;
        EXPECT_EQ(one.printed(), c.printed) << c.what;
    }

    // A try that passed by failing (should_panic) shows its output whole, and
    // has no failure.
    const JunitTry passed{TestResult::ok(),
                          {},
                          a + "\n" + final_text,
                          RaisedFailure{"1 check failed", final_text, a.size(), a}};
    // Empty although a failure was raised, because the result is ok.
    EXPECT_EQ(passed.raised_failure_text(), "");
    EXPECT_EQ(passed.printed(), passed.output);
}

}  // namespace
}  // namespace test_runner
