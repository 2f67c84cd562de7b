// Shared fixtures through run_tests: when each is set up and torn down, what
// its tests see of it, and what a failed set-up or tear-down does to them.
// A program of its own: the fixtures registered here would serve the tests
// of any other run in the same program (the program fixture serves all).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "allowed_cpus.hpp"
#include "core/environment.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/test_body.hpp"
#include "run/test_run.hpp"
#include "test_runner/test_runner.hpp"

namespace {

// Everything that happened, in order, across the run loop's thread and the
// test threads.
class Log {
public:
    void add(std::string entry) {
        const std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(entries_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

Log shared_log;

// How the next set-up of Warehouse goes.
enum class SetUpWay { passes, fatal_check, nonfatal_check, throws, throws_other };
std::atomic<SetUpWay> warehouse_set_up{SetUpWay::passes};
std::atomic<bool> warehouse_tear_down_fails{false};
std::atomic<bool> program_set_up_fails{false};
std::atomic<int> program_set_ups{0};

struct Warehouse {
    Warehouse() {
        shared_log.add("set up Warehouse");
        std::cout << "stocking the shelves\n";
        switch (warehouse_set_up.load()) {
            case SetUpWay::passes:
                break;
            case SetUpWay::fatal_check:
                TR_ASSERT_EQ(pens, 3, "the shelves");
                break;
            case SetUpWay::nonfatal_check:
                TR_CHECK_EQ(pens, 3);
                TR_CHECK_EQ(pens, 4);
                break;
            case SetUpWay::throws:
                throw std::runtime_error("the door is locked");
            case SetUpWay::throws_other:
                throw 7;
        }
    }
    Warehouse(const Warehouse&) = delete;
    Warehouse& operator=(const Warehouse&) = delete;
    ~Warehouse() {
        shared_log.add("tear down Warehouse");
        if (warehouse_tear_down_fails.load())
            TR_CHECK_EQ(pens, 0, "the shelves are cleared");
    }
    int pens = 2;
};
TR_SUITE_FIXTURE(stock, Warehouse);

using test_runner::testing_support::allowed_cpus;

std::mutex ledger_cpus_mutex;
std::string ledger_cpus;  // those of the thread that last set up a Ledger

// One type, two suites: one object for both.
struct Ledger {
    Ledger() {
        shared_log.add("set up Ledger");
        const std::lock_guard lock(ledger_cpus_mutex);
        ledger_cpus = allowed_cpus();
    }
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;
    ~Ledger() { shared_log.add("tear down Ledger"); }
};
TR_SUITE_FIXTURE(books, Ledger);
TR_SUITE_FIXTURE(audit, Ledger);

// Serves every test of every run in this program.
struct Premises {
    Premises() {
        ++program_set_ups;
        shared_log.add("set up Premises");
        if (program_set_up_fails.load())
            test_runner::fail("no power");
    }
    Premises(const Premises&) = delete;
    Premises& operator=(const Premises&) = delete;
    ~Premises() { shared_log.add("tear down Premises"); }
};
TR_PROGRAM_FIXTURE(Premises);

void logs_its_run() {
    shared_log.add("run " + std::string(test_runner::current_test()->name));
}

// Uses the fixture through its run, long enough for a parallel run to
// overlap it with others.
void uses_the_warehouse() {
    logs_its_run();
    Warehouse& warehouse = test_runner::shared_fixture<Warehouse>();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TR_CHECK_EQ(warehouse.pens, 2);
    (void)test_runner::shared_fixture<Premises>();
}

// Keeps its processor busy for a while.
void busy() {
    logs_its_run();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < until) {
    }
}

void asks_for_the_warehouse() {
    logs_its_run();
    (void)test_runner::shared_fixture<Warehouse>();
}

std::atomic<int> calls_before_passing{0};
void fails_once() {
    logs_its_run();
    (void)test_runner::shared_fixture<Warehouse>();
    if (calls_before_passing.fetch_sub(1) > 0)
        test_runner::fail("not yet");
}

test_runner::TestDescriptor test(std::string_view name, void (*fn)() = logs_its_run) {
    return {.name = name,
            .source_path = "cases.cpp",
            .start_line = 1,
            .start_col = 1,
            .test_type = test_runner::TestType::unit,
            .test_fn = fn};
}

struct Records {
    const test_runner::CompletedTest& record(std::string_view name) const {
        for (const auto& record : records) {
            if (record.desc.name == name)
                return record;
        }
        throw std::out_of_range(std::string(name));
    }

    std::vector<test_runner::CompletedTest> records;
};

class Results final : public test_runner::RunEvents {
public:
    test_runner::IoStatus test_start(const test_runner::TestDescriptor& /*desc*/) override {
        return {};
    }
    test_runner::IoStatus test_timeout(const test_runner::TestDescriptor& /*desc*/) override {
        return {};
    }
    test_runner::IoStatus test_result(test_runner::CompletedTest test) override {
        shared_log.add("result " + std::string(test.desc.name) + " " +
                       (test.result.counts_as_failed() ? "failed" : "ok"));
        done.records.push_back(std::move(test));
        return {};
    }

    Records done;
};

class SharedFixtureRun : public testing::Test {
protected:
    void SetUp() override {
        test_runner::install_capturing_streams();
        test_runner::configure_failure_reports(test_runner::MapEnvironment());
        (void)test_runner::take_backtrace_note();
        (void)shared_log.take();
        warehouse_set_up = SetUpWay::passes;
        warehouse_tear_down_fails = false;
        program_set_up_fails = false;
        program_set_ups = 0;
    }

    static Records run(const std::vector<test_runner::TestDescriptor>& tests,
                       std::size_t threads = 1, test_runner::TryLimits tries = {},
                       bool fail_fast = false) {
        std::vector<const test_runner::TestDescriptor*> plan;
        for (const auto& desc : tests)
            plan.push_back(&desc);
        test_runner::RunSettings settings;
        settings.threads = threads;
        settings.tries = tries;
        settings.fail_fast = fail_fast;
        Results results;
        test_runner::RunEnd end;
        EXPECT_TRUE(test_runner::run_tests(plan, settings, results, &end));
        return std::move(results.done);
    }
};

// Serially, a suite fixture is set up right before the first test it serves
// and torn down right after the last one is settled, before that one's
// result goes out; the program fixture spans the whole run.
TEST_F(SharedFixtureRun, SetUpBeforeTheFirstTestOfItsSuiteAndTornDownAfterTheLast) {
    const auto results =
        run({test("books::a"), test("other"), test("stock::a", uses_the_warehouse),
             test("stock::b", uses_the_warehouse), test("audit::a"), test("zebra")});
    EXPECT_EQ(shared_log.take(),
              (std::vector<std::string>{"set up Premises", "set up Ledger", "run books::a",
                                        "result books::a ok", "run other", "result other ok",
                                        "set up Warehouse", "run stock::a", "result stock::a ok",
                                        "run stock::b", "tear down Warehouse", "result stock::b ok",
                                        "run audit::a", "tear down Ledger", "result audit::a ok",
                                        "run zebra", "tear down Premises", "result zebra ok"}));
}

// In parallel, the object outlives every test that uses it: each test sleeps
// while holding it, and the tear-down comes after all of them.
TEST_F(SharedFixtureRun, InParallelTheObjectOutlivesEveryTestOfItsSuite) {
    std::vector<test_runner::TestDescriptor> tests;
    const char* names[] = {"stock::a", "stock::b", "stock::c", "stock::d", "stock::e"};
    for (const char* name : names)
        tests.push_back(test(name, uses_the_warehouse));
    const auto results = run(tests, 3);
    for (const auto& record : results.records)
        EXPECT_FALSE(record.result.counts_as_failed()) << record.desc.name << "\n" << record.output;
    std::vector<std::string> log = shared_log.take();
    const auto set_up = std::find(log.begin(), log.end(), "set up Warehouse");
    const auto tear_down = std::find(log.begin(), log.end(), "tear down Warehouse");
    ASSERT_NE(tear_down, log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "set up Warehouse"), 1);
    for (const char* name : names) {
        const auto ran = std::find(log.begin(), log.end(), "run " + std::string(name));
        EXPECT_LT(set_up, ran) << name;
        EXPECT_LT(ran, tear_down) << name;
    }
    // Every result but the last one's went out before the tear-down.
    EXPECT_EQ(std::count_if(tear_down, log.end(),
                            [](const std::string& e) { return e.starts_with("result stock::"); }),
              1);
}

// A fixture set up after tests that kept their processors busy: the run loop's
// thread, which sets it up, may run on every processor of the run, so a
// thread that the fixture makes may too.
TEST_F(SharedFixtureRun, SetUpAfterBusyTestsOnTheProcessorsOfTheRun) {
    const std::string of_the_run = allowed_cpus();
    run({test("a1", busy), test("a2", busy), test("a3", busy), test("a4", busy), test("books::a")},
        2);
    const std::lock_guard lock(ledger_cpus_mutex);
    EXPECT_EQ(ledger_cpus, of_the_run);
}

// A fixture that no planned test needs is never set up; one the run's tests
// ask for outside its suite is not there for them.
TEST_F(SharedFixtureRun, NothingIsSetUpForTestsThatItDoesNotServe) {
    const auto results = run({test("elsewhere", asks_for_the_warehouse)});
    EXPECT_EQ(shared_log.take(),
              (std::vector<std::string>{"set up Premises", "run elsewhere", "tear down Premises",
                                        "result elsewhere failed"}));
    EXPECT_NE(results.record("elsewhere")
                  .output.find(
                      "test_runner::shared_fixture: the suite fixture `Warehouse` is not set up"),
              std::string::npos)
        << results.record("elsewhere").output;
}

// A test that fails and runs again keeps the fixture: it is torn down after
// the last try only.
TEST_F(SharedFixtureRun, RetriesKeepTheFixtureUntilTheLastTry) {
    calls_before_passing = 2;
    test_runner::TryLimits tries;
    tries.retries = 3;
    const auto results = run({test("stock::flaky", fails_once)}, 1, tries);
    EXPECT_EQ(shared_log.take(), (std::vector<std::string>{
                                     "set up Premises", "set up Warehouse", "run stock::flaky",
                                     "run stock::flaky", "run stock::flaky", "tear down Warehouse",
                                     "tear down Premises", "result stock::flaky ok"}));
}

// A run that stops early tears down what it set up once its tests are done.
TEST_F(SharedFixtureRun, ARunStoppedEarlyTearsDownAtItsEnd) {
    calls_before_passing = 1;
    const auto results = run({test("stock::fails", fails_once), test("stock::never")}, 1, {}, true);
    EXPECT_EQ(shared_log.take(),
              (std::vector<std::string>{"set up Premises", "set up Warehouse", "run stock::fails",
                                        "result stock::fails failed", "tear down Warehouse",
                                        "tear down Premises"}));
}

// Each way a set-up fails: no test of the suite runs, each fails with the
// set-up's failure (a should_panic test too), and the tests of other suites
// run as always.
TEST_F(SharedFixtureRun, AFailedSetUpFailsEveryTestOfItsSuiteWithItsText) {
    const std::string note =
        "note: the set-up of the suite fixture `Warehouse` failed; no test of its suite runs";
    struct Case {
        SetUpWay set_up;
        std::string message;
        // The failure's lines after the test's "panicked at" line, the place
        // left out.
        std::string shown;
        // What the set-up printed, as each test of the suite shows it first.
        std::string printed;
        // The constructor returned (its non-fatal checks failed): the object
        // it made is destroyed at once.
        bool destroyed;
    };
    const std::string fatal = "assertion `left == right` failed: the shelves\n  left: 2\n right: 3";
    const std::vector<Case> cases = {
        {SetUpWay::fatal_check, fatal, fatal + "\n" + note + "\n", "stocking the shelves\n", false},
        {SetUpWay::nonfatal_check, "2 checks failed", "2 checks failed\n" + note + "\n",
         "stocking the shelves\ncheck failed at ", true},
        {SetUpWay::throws, "the door is locked", "the door is locked\n" + note + "\n",
         "stocking the shelves\n", false},
        {SetUpWay::throws_other, "the fixture threw an exception that is not a std::exception",
         "the fixture threw an exception that is not a std::exception\n" + note + "\n",
         "stocking the shelves\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        warehouse_set_up = c.set_up;
        test_runner::TestDescriptor expects_failure = test("stock::expects_failure");
        expects_failure.should_panic = test_runner::ShouldPanic::yes();
        const auto results = run({test("stock::a"), expects_failure, test("zebra")});
        std::vector<std::string> expected = {"set up Premises",
                                             "set up Warehouse",
                                             "result stock::a failed",
                                             "result stock::expects_failure failed",
                                             "run zebra",
                                             "tear down Premises",
                                             "result zebra ok"};
        if (c.destroyed)
            expected.insert(expected.begin() + 2, "tear down Warehouse");
        EXPECT_EQ(shared_log.take(), expected);
        for (const char* name : {"stock::a", "stock::expects_failure"}) {
            const test_runner::CompletedTest& record = results.record(name);
            EXPECT_EQ(record.result.status, test_runner::TestStatus::failed) << name;
            ASSERT_TRUE(record.raised) << name;
            EXPECT_EQ(record.raised->message, c.message);
            EXPECT_TRUE(record.output.starts_with(c.printed)) << record.output;
            const std::string head = "thread '" + std::string(name) + "' (";
            EXPECT_TRUE(record.raised->text.starts_with(head)) << record.raised->text;
            const std::size_t place_end = record.raised->text.find(":\n");
            ASSERT_NE(place_end, std::string::npos);
            EXPECT_EQ(record.raised->text.substr(place_end + 2), c.shown);
            EXPECT_EQ(record.raised->checks.empty(), c.set_up != SetUpWay::nonfatal_check);
        }
    }
}

// A failed set-up holds for its run only: the next run sets up afresh.
TEST_F(SharedFixtureRun, TheNextRunSetsUpAfresh) {
    warehouse_set_up = SetUpWay::throws;
    (void)run({test("stock::a")});
    warehouse_set_up = SetUpWay::passes;
    (void)shared_log.take();
    const auto results = run({test("stock::a", uses_the_warehouse)});
    EXPECT_FALSE(results.record("stock::a").result.counts_as_failed())
        << results.record("stock::a").output;
}

// A tear-down that fails fails the suite's last test, after its own output.
TEST_F(SharedFixtureRun, AFailedTearDownFailsTheLastTestOfItsSuite) {
    warehouse_tear_down_fails = true;
    const auto results = run({test("stock::a", uses_the_warehouse),
                              test("stock::b", uses_the_warehouse), test("zebra")});
    EXPECT_FALSE(results.record("stock::a").result.counts_as_failed());
    const test_runner::CompletedTest& last = results.record("stock::b");
    EXPECT_EQ(last.result.status, test_runner::TestStatus::failed);
    ASSERT_TRUE(last.raised);
    EXPECT_EQ(last.raised->message, "1 check failed");
    EXPECT_NE(last.raised->checks.find("assertion `left == right` failed: the shelves are cleared"),
              std::string::npos)
        << last.raised->checks;
    EXPECT_TRUE(last.raised->text.ends_with(
        "1 check failed\nnote: the tear-down of the suite fixture `Warehouse` failed, after the "
        "last test of its suite\n"))
        << last.raised->text;
    EXPECT_EQ(last.output.substr(last.raised->output_at), "\n" + last.raised->text);
    EXPECT_FALSE(results.record("zebra").result.counts_as_failed());
}

// The program fixture's failed set-up fails every test; nothing else is set up.
TEST_F(SharedFixtureRun, AFailedProgramFixtureFailsEveryTest) {
    program_set_up_fails = true;
    const auto results = run({test("books::a"), test("stock::a"), test("zebra")}, 2);
    std::vector<std::string> log = shared_log.take();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"result books::a failed", "result stock::a failed",
                                             "result zebra failed", "set up Premises"}));
    for (const auto& record : results.records) {
        ASSERT_TRUE(record.raised) << record.desc.name;
        EXPECT_EQ(record.raised->message, "no power");
        EXPECT_TRUE(record.raised->text.ends_with(
            "no power\nnote: the set-up of the program fixture `Premises` failed; no test runs\n"))
            << record.raised->text;
    }
    EXPECT_EQ(program_set_ups.load(), 1);
}

// A listing sets nothing up; the same program's run does, through the same
// entry.
TEST_F(SharedFixtureRun, AListingSetsNothingUp) {
    static const test_runner::TestDescriptor tests[] = {test("stock::a", uses_the_warehouse),
                                                        test("zebra")};
    std::string name = "shared_fixture_tests";
    std::string list = "--list";
    std::string one_thread = "--test-threads=1";
    char* listing[] = {name.data(), list.data(), nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(test_runner::test_main_static(2, listing, tests), 0);
    const std::string listed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(listed, "stock::a: test\nzebra: test\n\n2 tests, 0 benchmarks\n");
    EXPECT_EQ(shared_log.take(), std::vector<std::string>{});
    EXPECT_EQ(program_set_ups.load(), 0);

    char* running[] = {name.data(), one_thread.data(), nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(test_runner::test_main_static(2, running, tests), 0);
    (void)testing::internal::GetCapturedStdout();
    EXPECT_EQ(program_set_ups.load(), 1);
    const std::vector<std::string> log = shared_log.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "set up Warehouse"), 1);
}

}  // namespace
