// The one policy of tries: whether a test runs again after a try, and what its
// record says when it does not, for records however their tries ended.
#include "run/try_policy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace test_runner {
namespace {

using std::chrono::milliseconds;

// Builds the record of one try as it looks before the policy settles it. Only TestStatus::failed
// comes with a raised failure; the other statuses, failed_with_message among them, leave `raised`
// unset.
CompletedTest try_record(TestStatus status, std::string output = "printed\n",
                         Duration time = milliseconds(3)) {
    CompletedTest done;
    done.desc = {.name = "t", .test_type = TestType::unit};
    done.result.status = status;
    done.output = std::move(output);
    done.measured_time = time;
    if (status == TestStatus::failed)
        done.raised =
            RaisedFailure{"it broke", "thread 't' (2) panicked at a.cpp:1:1:\nit broke\n", 8};
    return done;
}

// Gives a decision as a word, so that a mismatch between two lists of decisions prints readable
// text.
const char* again_name(Again again) {
    switch (again) {
        case Again::no:
            return "no";
        case Again::retry:
            return "retry";
        case Again::repeat:
            return "repeat";
    }
    // Reached only for a value outside the three enumerators, since each case above returns.
    return "?";
}

// A test's tries one after the other, as the run loop hands them over.
struct Tries {
    TryLimits limits;
    // Carried from one after_try call to the next: `run` is the number of the try about to be
    // settled, starting at 1, and `failed` holds the failed tries so far.
    TestTries tries{};
    std::vector<std::string> decisions{};

    // Settles the next try; gives the record.
    CompletedTest next(CompletedTest done, bool exit_actions_failed = false) {
        // after_try changes `done` in place, so the record returned below is the settled one, with
        // its final status, output and earlier tries.
        decisions.push_back(again_name(after_try(limits, tries, done, exit_actions_failed)));
        return done;
    }
};

TEST(TryPolicy, RetriesAFailedTestUntilItPassesOrHasNoTriesLeft) {
    struct Case {
        const char* label;
        // Counts the extra tries, not all of them: with 2, a test that goes on failing is tried
        // three times.
        std::uint32_t retries;
        std::vector<TestStatus> tries;
        std::vector<std::string> decisions;
        TestStatus result;
        // How many failed tries came before the last one. The last try's own failure is not among
        // them, so three failures with 2 retries give 2.
        std::size_t failed_tries;
    };
    const std::vector<Case> cases = {
        {"no retries", 0, {TestStatus::failed}, {"no"}, TestStatus::failed, 0},
        {"passes on the second try",
         2,
         {TestStatus::failed, TestStatus::ok},
         {"retry", "no"},
         TestStatus::ok,
         1},
        {"never passes",
         2,
         {TestStatus::failed, TestStatus::failed_with_message, TestStatus::failed},
         {"retry", "retry", "no"},
         TestStatus::failed,
         2},
        {"passes at once", 2, {TestStatus::ok}, {"no"}, TestStatus::ok, 0},
        // A failed try is never lost, whatever ends the test.
        {"skips after a failed try",
         2,
         {TestStatus::failed, TestStatus::ignored},
         {"retry", "no"},
         TestStatus::ignored,
         1},
        {"ignored", 2, {TestStatus::ignored}, {"no"}, TestStatus::ignored, 0},
    };
    for (const Case& c : cases) {
        Tries tries{{.retries = c.retries}};
        CompletedTest last;
        // The output takes its number from `run` before the try is settled, giving "try 1", "try
        // 2" and so on, which lets the checks below see that the earlier tries are kept in order.
        for (const TestStatus status : c.tries)
            last = tries.next(try_record(status, "try " + std::to_string(tries.tries.run) + "\n"));
        EXPECT_EQ(tries.decisions, c.decisions) << c.label;
        EXPECT_EQ(last.result.status, c.result) << c.label;
        // An assertion that stops the test, because the loop below indexes earlier_tries up to
        // this count.
        ASSERT_EQ(last.earlier_tries.size(), c.failed_tries) << c.label;
        for (std::size_t i = 0; i < c.failed_tries; ++i) {
            EXPECT_EQ(last.earlier_tries[i].output, "try " + std::to_string(i + 1) + "\n")
                << c.label;
            EXPECT_EQ(last.earlier_tries[i].result.status, c.tries[i]) << c.label;
        }
        // Once the test has ended, its failed tries are in the last record and the carried state
        // holds none.
        EXPECT_TRUE(tries.tries.failed.empty()) << c.label;
    }
}

TEST(TryPolicy, AFailedTryKeepsItsFailureAndTime) {
    Tries tries{{.retries = 1}};
    (void)tries.next(try_record(TestStatus::failed, "try 1\n", milliseconds(7)));
    // The decision was to retry, so the failed try waits in the carried state; it gets into a
    // record's earlier_tries only when a later try ends the test.
    ASSERT_EQ(tries.tries.failed.size(), 1U);
    const FailedTry& failed = tries.tries.failed[0];
    EXPECT_EQ(failed.measured_time, milliseconds(7));
    ASSERT_TRUE(failed.raised.has_value());
    EXPECT_EQ(failed.raised->message, "it broke");
    // Settling try 1 with a retry moves the counter on to the try that comes next.
    EXPECT_EQ(tries.tries.run, 2U);
}

// A try that ended its worker process comes from the supervisor as a plain
// failed record, carried with the tries before it: it is settled the same way.
TEST(TryPolicy, ATryFromAnEarlierWorkerIsSettledAsAnyOther) {
    TestTries carried;
    // Matches the one failed try added below: try 1 is over, so the crash is settled as try 2.
    carried.run = 2;
    carried.failed.push_back(FailedTry{TestResult::failed(), "try 1\n", milliseconds(1), {}});
    CompletedTest crashed =
        try_record(TestStatus::failed, "error: test crashed: signal 11 (SIGSEGV)\n");
    // Two retries allow three tries. The crash is the second, so there is one more, and after_try
    // adds the crash to `failed` and raises `run` to 3.
    EXPECT_EQ(after_try({.retries = 2}, carried, crashed, false), Again::retry);
    EXPECT_EQ(carried.failed.size(), 2U);
    EXPECT_EQ(carried.run, 3U);

    // The third try uses up the last retry. Its record receives both failed tries in the order
    // they ran, the carried one at index 0 and the crash at index 1.
    CompletedTest last = try_record(TestStatus::failed, "third\n");
    EXPECT_EQ(after_try({.retries = 2}, carried, last, false), Again::no);
    ASSERT_EQ(last.earlier_tries.size(), 2U);
    EXPECT_EQ(last.earlier_tries[1].output, "error: test crashed: signal 11 (SIGSEGV)\n");
}

TEST(TryPolicy, RepeatsAPassingTestAndEndsAtItsFirstFailingRun) {
    // With both limits set, repeating wins: the two passes lead to further runs, and the failure
    // on run 3 ends the test although retries is 3.
    Tries tries{{.retries = 3, .repeats = 4}};
    (void)tries.next(try_record(TestStatus::ok, "", milliseconds(2)));
    (void)tries.next(try_record(TestStatus::ok, "", milliseconds(3)));
    const CompletedTest failed =
        tries.next(try_record(TestStatus::failed, "out\n", milliseconds(4)));
    EXPECT_EQ(tries.decisions, (std::vector<std::string>{"repeat", "repeat", "no"}));
    // The run line names the run that failed and the limit, 3 of 4, and is added to the output as
    // well as to the raised failure's text.
    EXPECT_EQ(failed.output, "out\nfailed on run 3 of 4\n");
    ASSERT_TRUE(failed.raised.has_value());
    EXPECT_TRUE(failed.raised->text.ends_with("it broke\nfailed on run 3 of 4\n"));
    // All runs count in its time; repeats leave no room for retries.
    EXPECT_EQ(failed.measured_time, milliseconds(9));
    EXPECT_TRUE(failed.earlier_tries.empty());

    // Unlike retries, repeats is the total number of runs: with 2, the second pass ends the test,
    // and its time is 2 + 5 = 7 milliseconds.
    Tries passing{{.repeats = 2}};
    (void)passing.next(try_record(TestStatus::ok, "", milliseconds(2)));
    const CompletedTest passed = passing.next(try_record(TestStatus::ok, "", milliseconds(5)));
    EXPECT_EQ(passing.decisions, (std::vector<std::string>{"repeat", "no"}));
    EXPECT_EQ(passed.result.status, TestStatus::ok);
    EXPECT_EQ(passed.measured_time, milliseconds(7));
}

// When the exit actions fail there is no raised text to extend, so the run line is joined to the
// runner's message, without a newline at the end, and the printed output stays untouched.
TEST(TryPolicy, TheRunLineOfTheRunnersOwnMessageGoesIntoTheMessage) {
    Tries tries{{.repeats = 3}};
    CompletedTest done = try_record(TestStatus::ok);
    // The pass counts as a failed run here, so the test ends at run 1 instead of being repeated.
    done = tries.next(std::move(done), /*exit_actions_failed=*/true);
    EXPECT_EQ(done.result, TestResult::failed_with_message(
                               "panicked after reporting success\nfailed on run 1 of 3"));
    EXPECT_EQ(done.output, "printed\n");
}

TEST(TryPolicy, ExitActionsThatFailTurnAPassIntoAFailure) {
    Tries tries{{}};
    const CompletedTest passed = tries.next(try_record(TestStatus::ok), true);
    // The record came in as a pass; failing exit actions alone change its result, and the message
    // says why.
    EXPECT_EQ(passed.result, TestResult::failed_with_message("panicked after reporting success"));
    // A failure stays as it was.
    const CompletedTest failed = tries.next(try_record(TestStatus::failed), true);
    EXPECT_EQ(failed.result, TestResult::failed());
}

TEST(TryPolicy, TimeOptionsShowTheTimeAndEnsureTimeFailsATestAtItsCriticalTime) {
    TestTimeOptions report_only;
    TestTimeOptions strict;
    strict.error_on_excess = true;
    // The second value is the critical time. The records below take exactly 3 milliseconds, so a
    // time equal to the limit already fails the test.
    strict.unit = {milliseconds(1), milliseconds(3)};
    struct Case {
        const char* label;
        std::optional<TestTimeOptions> options;
        TestStatus status;
        TestType type;
        TestStatus result;
        // Whether the settled record has an exec_time: it takes time options and a test that was
        // not ignored.
        bool timed;
    };
    const std::vector<Case> cases = {
        {"no time options", std::nullopt, TestStatus::ok, TestType::unit, TestStatus::ok, false},
        {"report only", report_only, TestStatus::ok, TestType::unit, TestStatus::ok, true},
        {"at the critical time", strict, TestStatus::ok, TestType::unit,
         TestStatus::time_limit_exceeded, true},
        {"a failure stays a failure", strict, TestStatus::failed, TestType::unit,
         TestStatus::failed, true},
        {"another kind, another limit", strict, TestStatus::ok, TestType::integration,
         TestStatus::ok, true},
        {"ignored: no time", strict, TestStatus::ignored, TestType::unit, TestStatus::ignored,
         false},
    };
    for (const Case& c : cases) {
        Tries tries{{.time_options = c.options}};
        CompletedTest done = try_record(c.status, "", milliseconds(3));
        // The type selects which limits apply. `strict` changes only those for unit tests, so an
        // integration test of 3 milliseconds is held against the default limits and passes.
        done.desc.test_type = c.type;
        done = tries.next(std::move(done));
        EXPECT_EQ(done.result.status, c.result) << c.label;
        EXPECT_EQ(done.exec_time.has_value(), c.timed) << c.label;
        if (c.timed) {
            EXPECT_EQ(*done.exec_time, milliseconds(3)) << c.label;
        }
    }
}

TEST(TryPolicy, ATestOverItsCriticalTimeIsRetriedAsAFailure) {
    TestTimeOptions strict;
    strict.error_on_excess = true;
    strict.unit = {milliseconds(1), milliseconds(3)};
    // The first try passes but takes 5 milliseconds against a critical time of 3, so it uses up
    // the one retry; the second takes 1 millisecond and ends the test as ok.
    Tries tries{{.retries = 1, .time_options = strict}};
    (void)tries.next(try_record(TestStatus::ok, "slow\n", milliseconds(5)));
    const CompletedTest done = tries.next(try_record(TestStatus::ok, "quick\n", milliseconds(1)));
    EXPECT_EQ(tries.decisions, (std::vector<std::string>{"retry", "no"}));
    EXPECT_EQ(done.result.status, TestStatus::ok);
    ASSERT_EQ(done.earlier_tries.size(), 1U);
    // The earlier try keeps the status that the time check gave it, not the ok it came in with.
    EXPECT_EQ(done.earlier_tries[0].result.status, TestStatus::time_limit_exceeded);
}

}  // namespace
}  // namespace test_runner
