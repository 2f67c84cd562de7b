// The plan of a supervised run and the blame of a worker's end: what the end of
// a worker means for the tests it had, what the next worker runs, and what
// each test carries to it of its tries.
#include "supervise/rerun_plan.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "supervise/culprit.hpp"

namespace test_runner {

void PrintTo(const Blame& blame, std::ostream* os) {
    *os << "Blame{culprit " << testing::PrintToString(blame.culprit) << ", finished culprit "
        << testing::PrintToString(blame.finished_culprit) << (blame.suspects ? ", suspects" : "")
        << (blame.stuck ? ", stuck" : "") << "}";
}

bool operator==(const Blame& a, const Blame& b) {
    return a.culprit == b.culprit && a.finished_culprit == b.finished_culprit &&
           a.suspects == b.suspects && a.stuck == b.stuck;
}

namespace {

using Tests = std::vector<std::uint32_t>;

// The tests of a worker's plan in order, and how many at a time; empty with 0
// when nothing is left.
struct Order {
    Tests tests;
    std::uint32_t threads = 0;

    bool operator==(const Order&) const = default;
};

void PrintTo(const Order& order, std::ostream* os) {
    *os << "Order{" << testing::PrintToString(order.tests) << ", " << order.threads
        << " at a time}";
}

Order order_of(const std::optional<WorkerTests>& next) {
    Order order;
    if (!next)
        return order;
    for (const PlanEntry& entry : next->tests)
        order.tests.push_back(entry.test);
    order.threads = next->threads;
    return order;
}

const PlanEntry* entry_of(const std::optional<WorkerTests>& next, std::uint32_t test) {
    for (const PlanEntry& entry : next->tests) {
        if (entry.test == test)
            return &entry;
    }
    return nullptr;
}

void start(RerunPlan& plan, std::uint32_t test, std::uint32_t run = 1) {
    plan.test_started(test);
    plan.try_started(test, TryStart{run, {}, 0});
}

// The current worker ends before its done message; named: the test whose
// thread crashed (SIGSEGV).
Blame end_worker(RerunPlan& plan, std::optional<std::uint32_t> named,
                 std::optional<std::uint32_t> hung = std::nullopt) {
    WorkerEnding ending;
    if (named) {
        ending.ending_kind = MessageKind::crashed;
        ending.ending_test = *named;
        ending.ending_value = SIGSEGV;
    }
    ending.hung = hung;
    ending.wait_status = SIGSEGV;  // killed by the signal
    ending.in_flight = plan.in_flight();
    ending.started_any = plan.started_any();
    const Blame blame = blame_for(
        ending, [&](std::uint32_t test) { return plan.is_reported(test); },
        [&](std::uint32_t test) { return plan.is_planned(test); });
    std::optional<CompletedTest> ended;
    if (blame.culprit)
        ended = culprit_try(ending, *blame.culprit, {"printed\n", {}, {}}, "1", {});
    plan.worker_ended(blame, std::move(ended));
    return blame;
}

// One worker of six tests run three at a time: it starts and finishes some,
// then ends before its done message, naming a test or not.
TEST(RerunPlan, WhatTheEndOfAWorkerMeans) {
    struct Case {
        std::string what;
        Tests started;
        Tests finished;
        std::optional<std::uint32_t> named;
        std::optional<std::uint32_t> hung;
        Blame blame;
        Order next;
    };
    const std::vector<Case> cases = {
        {"a crash names one of several in flight: it goes first, the others run again before "
         "the rest",
         {0, 1, 2, 3},
         {0},
         2,
         std::nullopt,
         {2, std::nullopt, false, false},
         {{2, 1, 3, 4, 5}, 3}},
        {"the test past its time limit is named by the supervisor",
         {0, 1, 2},
         {1},
         std::nullopt,
         0,
         {0, std::nullopt, false, false},
         {{0, 2, 3, 4, 5}, 3}},
        {"one test in flight and no message (_Exit, a kill): it was alone",
         {0, 1},
         {0},
         std::nullopt,
         std::nullopt,
         {1, std::nullopt, false, false},
         {{1, 2, 3, 4, 5}, 3}},
        {"several in flight and no message: they run again one at a time",
         {0, 1, 2, 3},
         {1},
         std::nullopt,
         std::nullopt,
         {std::nullopt, std::nullopt, true, false},
         {{0, 2, 3}, 1}},
        {"a crash of a thread of no test, several in flight: as no message",
         {0, 1, 2},
         {},
         NO_TEST,
         std::nullopt,
         {std::nullopt, std::nullopt, true, false},
         {{0, 1, 2}, 1}},
        {"ended between tests with results in: the rest runs",
         {0, 1, 2},
         {0, 1, 2},
         std::nullopt,
         std::nullopt,
         {},
         {{3, 4, 5}, 3}},
        {"named a test that had finished: the others in flight are not to blame",
         {0, 1, 2},
         {0},
         0,
         std::nullopt,
         {std::nullopt, 0, false, false},
         {{1, 2, 3, 4, 5}, 3}},
        {"named a test whose start was not read yet: it is the culprit",
         {0},
         {},
         1,
         std::nullopt,
         {1, std::nullopt, false, false},
         {{1, 0, 2, 3, 4, 5}, 3}},
        {"ended before starting any test: another would too",
         {},
         {},
         std::nullopt,
         std::nullopt,
         {std::nullopt, std::nullopt, false, true},
         {{0, 1, 2, 3, 4, 5}, 3}},
        {"the last test crashes: its try goes to a worker of its own",
         {0, 1, 2, 3, 4, 5},
         {0, 1, 2, 3, 4},
         5,
         std::nullopt,
         {5, std::nullopt, false, false},
         {{5}, 3}},
    };
    for (const Case& c : cases) {
        RerunPlan plan({0, 1, 2, 3, 4, 5}, 3);
        ASSERT_EQ(order_of(plan.next_worker()), (Order{{0, 1, 2, 3, 4, 5}, 3})) << c.what;
        for (const std::uint32_t test : c.started)
            start(plan, test);
        for (const std::uint32_t test : c.finished)
            plan.reported(test);
        EXPECT_EQ(end_worker(plan, c.named, c.hung), c.blame) << c.what;
        EXPECT_TRUE(plan.in_flight().empty()) << c.what;
        const std::optional<WorkerTests> next = plan.next_worker();
        EXPECT_EQ(order_of(next), c.next) << c.what;
        // The culprit's try goes with it, made of the worker's end.
        if (c.blame.culprit) {
            const PlanEntry* culprit = entry_of(next, *c.blame.culprit);
            ASSERT_NE(culprit, nullptr) << c.what;
            ASSERT_TRUE(culprit->carried && culprit->carried->ended_try) << c.what;
            EXPECT_EQ(culprit->carried->ended_try->result, TestResult::failed()) << c.what;
            // Its start was read, or the next worker sends it.
            EXPECT_EQ(
                culprit->carried->tries.started,
                std::find(c.started.begin(), c.started.end(), *c.blame.culprit) != c.started.end())
                << c.what;
        }
    }
}

// A crash beside a test that has failed a try and runs again: the failed try
// goes with it to the next worker, and so do the notice and its start.
TEST(RerunPlan, TestsBesideACrashKeepWhatTheirTriesLeft) {
    RerunPlan plan({0, 1, 2}, 2);
    ASSERT_TRUE(plan.next_worker());
    start(plan, 0);
    start(plan, 1);
    plan.noticed(0);
    const FailedTry failed{TestResult::failed(), "try 1\n", std::chrono::milliseconds(2), {}};
    plan.try_failed(0, failed);
    plan.try_started(0, TryStart{2, {}, 9});
    EXPECT_EQ(end_worker(plan, 1).culprit, 1U);

    const std::optional<WorkerTests> next = plan.next_worker();
    EXPECT_EQ(order_of(next), (Order{{1, 0, 2}, 2}));
    const PlanEntry* beside = entry_of(next, 0);
    ASSERT_TRUE(beside && beside->carried);
    EXPECT_FALSE(beside->carried->ended_try.has_value());
    EXPECT_EQ(beside->carried->tries, (TestTries{2, {}, true, true, {failed}}));
    // A test not started carries nothing.
    EXPECT_FALSE(entry_of(next, 2)->carried.has_value());
}

// What crosses to the next worker is gone once that worker has said what it
// made of it: the ended try once settled, everything once reported.
TEST(RerunPlan, ACarriedTryIsSentUntilAWorkerSettlesIt) {
    RerunPlan plan({0, 1}, 1);
    ASSERT_TRUE(plan.next_worker());
    start(plan, 0);
    ASSERT_EQ(end_worker(plan, 0).culprit, 0U);
    // The next worker dies before it settles the try: it goes again.
    std::optional<WorkerTests> next = plan.next_worker();
    ASSERT_TRUE(entry_of(next, 0)->carried->ended_try.has_value());
    EXPECT_EQ(end_worker(plan, std::nullopt).stuck, true);
    next = plan.next_worker();
    ASSERT_TRUE(entry_of(next, 0)->carried->ended_try.has_value());
    // This one retries it: the try is among the failed ones now.
    plan.try_failed(0, FailedTry{TestResult::failed(), "crash\n", {}, {}});
    plan.try_started(0, TryStart{2, {}, 4});
    plan.reported(1);
    EXPECT_EQ(end_worker(plan, 0).culprit, 0U);
    next = plan.next_worker();
    EXPECT_EQ(order_of(next), (Order{{0}, 1}));
    const CarriedTest& carried = *entry_of(next, 0)->carried;
    EXPECT_EQ(carried.tries.run, 2U);
    EXPECT_EQ(carried.tries.failed.size(), 1U);
    EXPECT_TRUE(carried.ended_try.has_value());
    plan.reported(0);
    plan.worker_done();
    EXPECT_FALSE(plan.next_worker().has_value());
}

TEST(RerunPlan, SuspectsRunAloneUntilOneEndsItsWorker) {
    RerunPlan plan({0, 1, 2, 3, 4}, 2);
    ASSERT_EQ(order_of(plan.next_worker()), (Order{{0, 1, 2, 3, 4}, 2}));
    start(plan, 0);
    start(plan, 1);
    EXPECT_TRUE(end_worker(plan, std::nullopt).suspects);

    ASSERT_EQ(order_of(plan.next_worker()), (Order{{0, 1}, 1}));
    plan.try_started(0, {});
    plan.reported(0);
    plan.try_started(1, {});
    EXPECT_EQ(end_worker(plan, std::nullopt), (Blame{1, std::nullopt, false, false}));

    ASSERT_EQ(order_of(plan.next_worker()), (Order{{1, 2, 3, 4}, 2}));
    for (const std::uint32_t test : {1U, 2U, 3U, 4U}) {
        start(plan, test);
        plan.reported(test);
    }
    plan.worker_done();
    EXPECT_FALSE(plan.next_worker().has_value());
}

TEST(RerunPlan, ASuspectThatEndsItsWorkerByNameFreesTheOthers) {
    RerunPlan plan({0, 1, 2, 3}, 3);
    ASSERT_TRUE(plan.next_worker());
    for (const std::uint32_t test : {0U, 1U, 2U})
        start(plan, test);
    EXPECT_TRUE(end_worker(plan, std::nullopt).suspects);
    ASSERT_EQ(order_of(plan.next_worker()), (Order{{0, 1, 2}, 1}));
    plan.try_started(0, {});
    // The first suspect ends its worker by name: the others go back to running
    // with the rest, not alone.
    EXPECT_EQ(end_worker(plan, 0), (Blame{0, std::nullopt, false, false}));
    EXPECT_EQ(order_of(plan.next_worker()), (Order{{0, 1, 2, 3}, 3}));
}

TEST(RerunPlan, DoneEarlyLeavesTheRestToRun) {
    // --fail-fast: the worker's run loop stops after a failure, with a test
    // left running and tests it never started; the supervisor leaves them (the
    // run is over) or runs them.
    RerunPlan plan({0, 1, 2, 3}, 2);
    ASSERT_TRUE(plan.next_worker());
    start(plan, 0);
    start(plan, 1);
    plan.reported(1);
    plan.worker_done();
    EXPECT_EQ(order_of(plan.next_worker()), (Order{{0, 2, 3}, 2}));
}

TEST(RerunPlan, StartsOutOfTurnKeepTheRestInOrder) {
    RerunPlan plan({0, 1, 2, 3}, 1);
    ASSERT_TRUE(plan.next_worker());
    start(plan, 2);
    EXPECT_EQ(end_worker(plan, std::nullopt), (Blame{2, std::nullopt, false, false}));
    EXPECT_EQ(order_of(plan.next_worker()), (Order{{2, 0, 1, 3}, 1}));
}

}  // namespace
}  // namespace test_runner
