/*
 * Checks how a finished test's captured output is turned into GoogleTest's form: a console text
 * with "file:line: Failure" blocks, and a list of failures for the result documents. The fixture
 * imitates the run's bookkeeping, where the same failure text stands both in the output and in the
 * raised record. The tests then cover failed checks, fatal failures, uncaptured output, failures
 * without a place, and messages added by the runner.
 */
#include "face/gtest_failure_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/failure_report.hpp"

namespace test_runner {
namespace {

// A failed test as the run loop hands it over: its output holds what it
// printed, the texts of its failed checks and, at output_at, its failure's.
class FailedTest : public ::testing::Test {
protected:
    FailedTest() {
        test.desc = {.name = "shapes::fails", .source_path = "t/shapes.cpp", .start_line = 7};
        test.result = TestResult::failed();
    }

    void print(const std::string& text) { test.output += text; }
    // The text goes into the output and into raised.checks alike, so the converter can find it in
    // the one by means of the other. Call this before raise(), which copies the record into the
    // test; a check added later would be missing from that copy.
    void check(const std::string& place, const std::string& lines) {
        const std::string text = "check failed at " + place + ":\n" + lines + "\n";
        test.output += text;
        raised.checks += text;
    }
    void raise(const std::string& place, const std::string& message) {
        raised.message = message;
        raised.text = "thread 'shapes::fails' (3) panicked at " + place + ":\n" + message + "\n";
        // Taken before the text is appended, so the offset points at the line break ahead of the
        // failure. After print("before\n") it is 7. The break belongs to the failure's text and
        // vanishes with it from the console.
        raised.output_at = test.output.size();
        test.output += "\n" + raised.text;
        test.raised = raised;
    }

    CompletedTest test;
    RaisedFailure raised;
};

TEST_F(FailedTest, FailureTakesThePlaceOfItsTextInTheOutput) {
    print("before\n");
    raise("t/shapes.cpp:12:5", "assertion `left == right` failed\n  left: 2\n right: 3");
    // The note follows the failure directly and must disappear along with it, while what a
    // destructor prints afterwards stays.
    test.output += BACKTRACE_NOTE;
    print("after, from a destructor\n");
    const GtestTestText text = gtest_test_text(test);
    EXPECT_EQ(text.console,
              "before\n"
              "t/shapes.cpp:12: Failure\n"
              "assertion `left == right` failed\n  left: 2\n right: 3\n"
              "after, from a destructor\n");
    ASSERT_EQ(text.failures.size(), 1U);
    EXPECT_EQ(text.failures[0], (GtestFailure{"t/shapes.cpp", 12,
                                              "assertion `left == right` failed\n  left: 2\n"
                                              " right: 3"}));
}

TEST_F(FailedTest, EachFailedCheckIsAFailureWhereItWasPrinted) {
    check("t/shapes.cpp:20:5", "assertion `left == right` failed\n  left: 4\n right: 5");
    print("goes on\n");
    // The path itself holds a colon, so line and column have to be found from the right end:
    // cutting at the first colon would leave "a dir" as the file.
    check("a dir:with colons/x.cpp:22:9", "assertion failed: empty()\ncontext: row 3");
    // This message only sums up the checks. It gives no third failure and no console text, since
    // the two checks already stand for it.
    raise("t/shapes.cpp:20:5", "2 checks failed");
    const GtestTestText text = gtest_test_text(test);
    EXPECT_EQ(text.console,
              "t/shapes.cpp:20: Failure\n"
              "assertion `left == right` failed\n  left: 4\n right: 5\n"
              "goes on\n"
              "a dir:with colons/x.cpp:22: Failure\n"
              "assertion failed: empty()\ncontext: row 3\n");
    ASSERT_EQ(text.failures.size(), 2U);
    EXPECT_EQ(text.failures[1].place(), "a dir:with colons/x.cpp:22");
}

// Here the raised message is a real assertion and not a count of checks, so it has to be listed
// after the check instead of being dropped.
TEST_F(FailedTest, FatalFailureAfterChecksIsAFailureOfItsOwn) {
    check("t/shapes.cpp:20:5", "assertion failed: a");
    raise("t/shapes.cpp:21:5", "assertion failed: b");
    const GtestTestText text = gtest_test_text(test);
    ASSERT_EQ(text.failures.size(), 2U);
    EXPECT_EQ(text.failures[0].message, "assertion failed: a");
    EXPECT_EQ(text.failures[1].message, "assertion failed: b");
}

TEST_F(FailedTest, WithoutCaptureTheFailuresComeFirst) {
    check("t/shapes.cpp:20:5", "assertion failed: a");
    raise("t/shapes.cpp:21:5", "assertion failed: b");
    // With nothing captured there is no text to replace. Both failures must then come from the
    // raised record alone, the check first and the fatal one after it.
    test.output.clear();
    test.raised->output_at = 0;
    const GtestTestText text = gtest_test_text(test);
    EXPECT_EQ(text.console,
              "t/shapes.cpp:20: Failure\nassertion failed: a\n"
              "t/shapes.cpp:21: Failure\nassertion failed: b\n");
}

TEST_F(FailedTest, FailureWithoutAPlaceTakesTheTestsDeclaration) {
    // A crash under supervision: the ending line is the failure.
    print("about to abort\n");
    const std::string line = "error: test crashed: signal 6 (SIGABRT)\n";
    // Built by hand because raise() would add a "panicked at" line with a place. This text has
    // none, so the failure falls back to the declaration, t/shapes.cpp:7. The offset points at the
    // line itself, with no break ahead of it.
    test.raised =
        RaisedFailure{"error: test crashed: signal 6 (SIGABRT)", line, test.output.size()};
    test.output += line;
    const GtestTestText text = gtest_test_text(test);
    EXPECT_EQ(text.console,
              "about to abort\nt/shapes.cpp:7: Failure\nerror: test crashed: signal 6 (SIGABRT)\n");
}

TEST_F(FailedTest, RunnersJudgementComesLastAtTheDeclaration) {
    raise("t/shapes.cpp:30:5", "connection refused");
    // The result's own message is a second failure beside the raised one. It has no position in
    // the output, so it follows everything printed, "teardown" included.
    test.result =
        TestResult::failed_with_message("failure message did not contain the expected text");
    print("teardown\n");
    const GtestTestText text = gtest_test_text(test);
    EXPECT_EQ(text.console,
              "t/shapes.cpp:30: Failure\nconnection refused\n"
              "teardown\n"
              "t/shapes.cpp:7: Failure\nfailure message did not contain the expected text\n");
}

// Without the added break, the failure's header would run on from "no break" on the same line.
TEST_F(FailedTest, OutputWithoutAFinalBreakGetsOne) {
    print("no break");
    test.result = TestResult::failed_with_message("test did not fail as expected");
    EXPECT_EQ(gtest_test_text(test).console,
              "no break\nt/shapes.cpp:7: Failure\ntest did not fail as expected\n");
}

TEST_F(FailedTest, PassedTestKeepsItsOutputAsItIs) {
    // A should_panic test that failed as expected passed: its failure text
    // is only output.
    raise("t/shapes.cpp:12:5", "as it should");
    // The raised record stays set, so the result alone decides: a passed test yields no failures,
    // and its output keeps even the break ahead of the failure text.
    test.result = TestResult::ok();
    const GtestTestText text = gtest_test_text(test);
    EXPECT_TRUE(text.failures.empty());
    EXPECT_EQ(text.console, test.output);
}

}  // namespace
}  // namespace test_runner
