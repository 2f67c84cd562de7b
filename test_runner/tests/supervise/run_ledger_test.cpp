// The supervisor's ledger: what the end of a worker means for the tests it had,
// and what the next worker runs.
#include "supervise/run_ledger.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace test_runner {

void PrintTo(const LedgerPlan& plan, std::ostream* os) {
    *os << "LedgerPlan{" << testing::PrintToString(plan.tests) << ", " << plan.workers
        << " at a time}";
}

void PrintTo(const WorkerEnd& end, std::ostream* os) {
    *os << "WorkerEnd{culprit " << testing::PrintToString(end.culprit) << ", finished culprit "
        << testing::PrintToString(end.finished_culprit) << (end.suspects ? ", suspects" : "")
        << (end.stuck ? ", stuck" : "") << "}";
}

namespace {

using Tests = std::vector<std::uint32_t>;

// One worker of six tests run three at a time: it starts and finishes some,
// then ends before its done frame, naming a test or not.
TEST(RunLedger, WhatTheEndOfAWorkerMeans) {
    struct Case {
        std::string what;
        Tests started;
        Tests finished;
        std::optional<std::uint32_t> named;
        WorkerEnd end;
        std::optional<LedgerPlan> next;
    };
    const std::vector<Case> cases = {
        {"a crash frame names one of several in flight: the others run again first",
         {0, 1, 2, 3},
         {0},
         2,
         {2, std::nullopt, false, false},
         LedgerPlan{{1, 3, 4, 5}, 3}},
        {"the test past its time limit is named by the supervisor",
         {0, 1, 2},
         {1},
         0,
         {0, std::nullopt, false, false},
         LedgerPlan{{2, 3, 4, 5}, 3}},
        {"one test in flight and no frame (_Exit, a kill): it was alone",
         {0, 1},
         {0},
         std::nullopt,
         {1, std::nullopt, false, false},
         LedgerPlan{{2, 3, 4, 5}, 3}},
        {"several in flight and no frame: they run again one at a time",
         {0, 1, 2, 3},
         {1},
         std::nullopt,
         {std::nullopt, std::nullopt, true, false},
         LedgerPlan{{0, 2, 3}, 1}},
        {"a crash frame from a thread of no test, several in flight: as no frame",
         {0, 1, 2},
         {},
         std::nullopt,
         {std::nullopt, std::nullopt, true, false},
         LedgerPlan{{0, 1, 2}, 1}},
        {"ended between tests with results pending: the rest runs",
         {0, 1, 2},
         {0, 1, 2},
         std::nullopt,
         {},
         LedgerPlan{{3, 4, 5}, 3}},
        {"named a test that had finished: the others in flight are not to blame",
         {0, 1, 2},
         {0},
         0,
         {std::nullopt, 0, false, false},
         LedgerPlan{{1, 2, 3, 4, 5}, 3}},
        {"ended before starting any test: another would too",
         {},
         {},
         std::nullopt,
         {std::nullopt, std::nullopt, false, true},
         LedgerPlan{{0, 1, 2, 3, 4, 5}, 3}},
        {"the last test crashes: nothing is left",
         {0, 1, 2, 3, 4, 5},
         {0, 1, 2, 3, 4},
         5,
         {5, std::nullopt, false, false},
         std::nullopt},
    };
    for (const Case& c : cases) {
        RunLedger ledger({0, 1, 2, 3, 4, 5}, 3);
        ASSERT_EQ(ledger.next_plan(), (LedgerPlan{{0, 1, 2, 3, 4, 5}, 3})) << c.what;
        for (const std::uint32_t test : c.started)
            EXPECT_TRUE(ledger.started(test)) << c.what;
        for (const std::uint32_t test : c.finished)
            ledger.finished(test);
        EXPECT_EQ(ledger.worker_ended(c.named), c.end) << c.what;
        EXPECT_TRUE(ledger.in_flight().empty()) << c.what;
        EXPECT_EQ(ledger.next_plan(), c.next) << c.what;
    }
}

TEST(RunLedger, SuspectsRunAloneUntilOneEndsItsWorker) {
    RunLedger ledger({0, 1, 2, 3, 4}, 2);
    ASSERT_EQ(ledger.next_plan(), (LedgerPlan{{0, 1, 2, 3, 4}, 2}));
    EXPECT_TRUE(ledger.started(0));
    EXPECT_TRUE(ledger.started(1));
    EXPECT_TRUE(ledger.worker_ended(std::nullopt).suspects);

    ASSERT_EQ(ledger.next_plan(), (LedgerPlan{{0, 1}, 1}));
    // A test that started before is started again, but its start was reported.
    EXPECT_FALSE(ledger.started(0));
    ledger.finished(0);
    EXPECT_FALSE(ledger.started(1));
    EXPECT_EQ(ledger.worker_ended(std::nullopt), (WorkerEnd{1, std::nullopt, false, false}));

    ASSERT_EQ(ledger.next_plan(), (LedgerPlan{{2, 3, 4}, 2}));
    for (const std::uint32_t test : {2U, 3U, 4U}) {
        EXPECT_TRUE(ledger.started(test));
        ledger.finished(test);
    }
    ledger.worker_done();
    EXPECT_TRUE(ledger.all_reported());
    EXPECT_EQ(ledger.next_plan(), std::nullopt);
}

TEST(RunLedger, ASuspectThatDoesNotCrashIsNoSuspectAnyMore) {
    RunLedger ledger({0, 1, 2, 3}, 3);
    ASSERT_TRUE(ledger.next_plan());
    for (const std::uint32_t test : {0U, 1U, 2U})
        ledger.started(test);
    EXPECT_TRUE(ledger.worker_ended(std::nullopt).suspects);
    ASSERT_EQ(ledger.next_plan(), (LedgerPlan{{0, 1, 2}, 1}));
    ledger.started(0);
    // The first suspect ends its worker with a frame: the others go back to
    // running with the rest, not alone.
    EXPECT_EQ(ledger.worker_ended(0), (WorkerEnd{0, std::nullopt, false, false}));
    EXPECT_EQ(ledger.next_plan(), (LedgerPlan{{1, 2, 3}, 3}));
}

TEST(RunLedger, ARetriedCulpritRunsFirstInTheNextWorkerAndIsNotReportedTwice) {
    RunLedger ledger({0, 1, 2, 3}, 2);
    ASSERT_TRUE(ledger.next_plan());
    EXPECT_TRUE(ledger.started(0));
    EXPECT_TRUE(ledger.started(1));
    EXPECT_EQ(ledger.worker_ended(1), (WorkerEnd{1, std::nullopt, false, false}));
    // The culprit has tries left: it goes before the test that ran beside it.
    ledger.run_again(1);
    EXPECT_FALSE(ledger.all_reported());
    ASSERT_EQ(ledger.next_plan(), (LedgerPlan{{1, 0, 2, 3}, 2}));
    // Its start was reported with its first try.
    EXPECT_FALSE(ledger.started(1));
    ledger.finished(1);
    for (const std::uint32_t test : {0U, 2U, 3U}) {
        ledger.started(test);
        ledger.finished(test);
    }
    ledger.worker_done();
    EXPECT_TRUE(ledger.all_reported());
    EXPECT_EQ(ledger.next_plan(), std::nullopt);
}

TEST(RunLedger, DoneEarlyLeavesTheRestToRun) {
    // --fail-fast: the worker stops after a failure, with a test left running
    // and tests it never started; they stay unreported for the supervisor to
    // leave (it stops too) or to run.
    RunLedger ledger({0, 1, 2, 3}, 2);
    ASSERT_TRUE(ledger.next_plan());
    ledger.started(0);
    ledger.started(1);
    ledger.finished(1);
    ledger.worker_done();
    EXPECT_FALSE(ledger.all_reported());
    EXPECT_EQ(ledger.next_plan(), (LedgerPlan{{0, 2, 3}, 2}));
}

TEST(RunLedger, StartsOutOfTurnKeepTheRestInOrder) {
    RunLedger ledger({0, 1, 2, 3}, 1);
    ASSERT_TRUE(ledger.next_plan());
    ledger.started(2);
    EXPECT_EQ(ledger.worker_ended(std::nullopt), (WorkerEnd{2, std::nullopt, false, false}));
    EXPECT_EQ(ledger.next_plan(), (LedgerPlan{{0, 1, 3}, 1}));
}

}  // namespace
}  // namespace test_runner
