// The time limit of a supervised run, per try: each try and each run of a
// repeat gets the whole limit; a try past it is asked for its report, then its
// worker is ended, SIGTERM first.
#include "supervise/watchdog.hpp"

#include <gtest/gtest.h>

namespace test_runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = Watchdog::Clock;

TimeLimit limit_of(Clock::duration duration) {
    return {std::chrono::duration_cast<std::chrono::nanoseconds>(duration), "1"};
}

TEST(Watchdog, EachTryGetsTheWholeLimit) {
    const Clock::time_point t0{};
    Watchdog watchdog(limit_of(seconds(1)));
    watchdog.try_started(3, t0);
    Watchdog::Step step = watchdog.step(t0 + milliseconds(700));
    EXPECT_EQ(step.action, Watchdog::Action::none);
    EXPECT_EQ(step.next, t0 + seconds(1));
    // The first try fails at 0.7 s; the second starts then and has a second of its own.
    watchdog.try_ended(3);
    watchdog.try_started(3, t0 + milliseconds(700));
    step = watchdog.step(t0 + milliseconds(1300));
    EXPECT_EQ(step.action, Watchdog::Action::none);
    EXPECT_EQ(step.next, t0 + milliseconds(1700));
    EXPECT_EQ(watchdog.ran_for(3, t0 + milliseconds(1300)), milliseconds(600));
    // A run of a repeat starts the clock again without an end in between.
    watchdog.try_started(3, t0 + milliseconds(1600));
    EXPECT_EQ(watchdog.step(t0 + milliseconds(2500)).next, t0 + milliseconds(2600));
    EXPECT_FALSE(watchdog.hung().has_value());
}

TEST(Watchdog, AskesForTheReportThenTerminatesThenKills) {
    const Clock::time_point t0{};
    Watchdog watchdog(limit_of(seconds(1)));
    watchdog.try_started(1, t0);
    watchdog.try_started(2, t0 + milliseconds(500));
    Watchdog::Step step = watchdog.step(t0 + seconds(1));
    EXPECT_EQ(step.action, Watchdog::Action::ask_report);
    EXPECT_EQ(step.test, 1U);
    EXPECT_EQ(watchdog.hung(), 1U);
    // No report yet: wait for it, up to its time.
    step = watchdog.step(t0 + seconds(2));
    EXPECT_EQ(step.action, Watchdog::Action::none);
    EXPECT_EQ(step.next, t0 + seconds(1) + Watchdog::REPORT_WAIT);
    // The report is in: the worker is ended at once.
    watchdog.report_done(1);
    step = watchdog.step(t0 + seconds(2));
    EXPECT_EQ(step.action, Watchdog::Action::terminate);
    EXPECT_EQ(step.next, t0 + seconds(2) + Watchdog::TERMINATE_GRACE);
    EXPECT_EQ(watchdog.step(t0 + seconds(2) + milliseconds(999)).action, Watchdog::Action::none);
    step = watchdog.step(t0 + seconds(3));
    EXPECT_EQ(step.action, Watchdog::Action::kill);
    EXPECT_EQ(watchdog.step(t0 + seconds(9)).action, Watchdog::Action::none);
    EXPECT_EQ(watchdog.hung(), 1U);
}

TEST(Watchdog, NoReportInTimeStillEndsTheWorker) {
    const Clock::time_point t0{};
    Watchdog watchdog(limit_of(seconds(1)));
    watchdog.try_started(1, t0);
    ASSERT_EQ(watchdog.step(t0 + seconds(1)).action, Watchdog::Action::ask_report);
    EXPECT_EQ(watchdog.step(t0 + seconds(1) + Watchdog::REPORT_WAIT).action,
              Watchdog::Action::terminate);
}

TEST(Watchdog, ATestThatEndsWhileAskedIsNotHung) {
    const Clock::time_point t0{};
    Watchdog watchdog(limit_of(seconds(1)));
    watchdog.try_started(1, t0);
    ASSERT_EQ(watchdog.step(t0 + seconds(1)).action, Watchdog::Action::ask_report);
    watchdog.try_ended(1);
    EXPECT_FALSE(watchdog.hung().has_value());
    EXPECT_EQ(watchdog.step(t0 + seconds(7)).action, Watchdog::Action::none);
    // A new worker starts with nothing of the last one.
    watchdog.try_started(2, t0 + seconds(7));
    watchdog.worker_started();
    EXPECT_EQ(watchdog.step(t0 + seconds(60)).action, Watchdog::Action::none);
}

TEST(Watchdog, WithoutALimitItOnlyKeepsTheStarts) {
    const Clock::time_point t0{};
    Watchdog watchdog(std::nullopt);
    watchdog.try_started(1, t0);
    const Watchdog::Step step = watchdog.step(t0 + seconds(3600));
    EXPECT_EQ(step.action, Watchdog::Action::none);
    EXPECT_FALSE(step.next.has_value());
    EXPECT_EQ(watchdog.ran_for(1, t0 + seconds(2)), seconds(2));
    EXPECT_EQ(watchdog.ran_for(5, t0 + seconds(2)), Clock::duration::zero());
}

}  // namespace
}  // namespace test_runner
