// The run loop seen through run_tests alone: small fixture tests that pass,
// fail or wait for a cue, and a RunEvents that records what the loop sends.
// The checks read only the order of the events and what the fixture tests
// noted, never the loop's insides, so they hold for any loop behind run_tests.
#include "run/test_run.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "allowed_cpus.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/test_body.hpp"
#include "exec/thread_identity.hpp"
#include "run/test_thread.hpp"
#include "test_runner/failure.hpp"
#include "test_runner/thread_exit.hpp"

namespace test_runner {
namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool SANITIZER_RAISES_SMALL_STACKS = true;
#else
constexpr bool SANITIZER_RAISES_SMALL_STACKS = false;
#endif

// How long a fixture test waits for its cue before it fails: far beyond any run
// of a correct loop, it only turns a loop that never gives the cue into a failed
// check instead of a hung test program.
constexpr auto CUE_GUARD = std::chrono::seconds(60);

// What the fixture tests and the recorded events of one run share: one log in
// the order things happened, gates that a test waits at, and a count of the
// test functions running at once. Fixture tests are plain functions, so this
// lives at namespace scope; each GoogleTest case starts it afresh.
class Stage {
public:
    void reset(std::thread::id main_thread) {
        const std::lock_guard lock(mutex_);
        log_.clear();
        cues_.clear();
        open_.clear();
        left_.clear();
        notes_.clear();
        running_ = 0;
        most_at_once_ = 0;
        cohort_size_ = 0;
        cohort_total_ = 0;
        arrived_ = 0;
        main_thread_ = main_thread;
    }

    void note(std::string entry) {
        const std::lock_guard lock(mutex_);
        for (const auto& [when, name] : cues_) {
            if (when == entry)
                open_.insert(name);
        }
        log_.push_back(std::move(entry));
        changed_.notify_all();
    }

    std::vector<std::string> log() const {
        const std::lock_guard lock(mutex_);
        return log_;
    }

    // The log without the fixture tests' own "run" entries: what the loop sent.
    std::vector<std::string> events() const {
        std::vector<std::string> sent = log();
        std::erase_if(sent, [](const std::string& e) { return e.starts_with("run "); });
        return sent;
    }

    // The test named `name` may go on once `when` is logged.
    void release_on(std::string when, std::string name) {
        const std::lock_guard lock(mutex_);
        cues_.emplace_back(std::move(when), std::move(name));
    }

    void release(const std::string& name) {
        const std::lock_guard lock(mutex_);
        open_.insert(name);
        changed_.notify_all();
    }

    bool wait_for_release(const std::string& name) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, CUE_GUARD, [&] { return open_.contains(name); });
    }

    // Test functions in and out, for the most that ran at once.
    void enter(const std::string& name) {
        note("run " + name);
        const std::lock_guard lock(mutex_);
        most_at_once_ = std::max(most_at_once_, ++running_);
    }
    void leave(const std::string& name) {
        const std::lock_guard lock(mutex_);
        --running_;
        left_.insert(name);
        changed_.notify_all();
    }
    int most_at_once() const {
        const std::lock_guard lock(mutex_);
        return most_at_once_;
    }

    // For a test the run left running: waits until its function has returned.
    bool wait_until_left(const std::string& name) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, CUE_GUARD, [&] { return left_.contains(name); });
    }

    // Tests arrive in cohorts of `size` (the last one smaller when `total`
    // does not divide): each waits until its whole cohort has arrived, which
    // only happens when that many run at once.
    void form_cohorts(int size, int total) {
        const std::lock_guard lock(mutex_);
        cohort_size_ = size;
        cohort_total_ = total;
    }
    bool meet_cohort() {
        std::unique_lock lock(mutex_);
        const int cohort = arrived_++ / cohort_size_;
        const int members = std::min(cohort_size_, cohort_total_ - cohort * cohort_size_);
        changed_.notify_all();
        return changed_.wait_for(lock, CUE_GUARD,
                                 [&] { return arrived_ >= cohort * cohort_size_ + members; });
    }

    // Free-form facts a fixture test notes about itself, by test name.
    void note_fact(const std::string& name, std::string fact) {
        const std::lock_guard lock(mutex_);
        notes_[name].push_back(std::move(fact));
    }
    std::vector<std::string> facts(const std::string& name) const {
        const std::lock_guard lock(mutex_);
        const auto it = notes_.find(name);
        return it == notes_.end() ? std::vector<std::string>{} : it->second;
    }

    bool on_main_thread() const {
        const std::lock_guard lock(mutex_);
        return std::this_thread::get_id() == main_thread_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    std::vector<std::pair<std::string, std::string>> cues_;
    std::set<std::string> open_;
    std::set<std::string> left_;
    std::map<std::string, std::vector<std::string>> notes_;
    int running_ = 0;
    int most_at_once_ = 0;
    int cohort_size_ = 0;
    int cohort_total_ = 0;
    int arrived_ = 0;
    std::thread::id main_thread_;
};

Stage stage;

// The name of the test whose function runs on the calling thread.
std::string this_test() {
    return std::string(current_test()->name);
}

// Notes a test function's run and counts it as running while it lasts.
class InFunction {
public:
    InFunction() : name_(this_test()) { stage.enter(name_); }
    InFunction(const InFunction&) = delete;
    InFunction& operator=(const InFunction&) = delete;
    ~InFunction() { stage.leave(name_); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// The fixture tests.

void passes() {
    const InFunction in;
    std::cout << "out of " << in.name() << "\n";
}

std::source_location fails_at;
void fails() {
    const InFunction in;
    test_runner::fail("fails on purpose", fails_at = std::source_location::current());
}

void waits() {
    const InFunction in;
    if (!stage.wait_for_release(in.name()))
        test_runner::fail("never released");
}

void waits_then_fails() {
    const InFunction in;
    if (stage.wait_for_release(in.name()))
        test_runner::fail("fails once released");
}

void fails_after_its_result() {
    const InFunction in;
    at_test_thread_exit([] { test_runner::fail("fails at thread exit"); });
}

// Notes the end of its thread twice: from an exit action ("exit action N"),
// and from the destructor of a thread_local object ("thread end N"), which
// runs only as the thread itself ends, after the test has been handed over.
// A held note first waits until "end of N" is released, and notes "thread end
// N never released" if that never comes.
class ThreadEndNote {
public:
    void arm(std::string name, bool held = false) {
        name_ = std::move(name);
        held_ = held;
    }
    ThreadEndNote() = default;
    ThreadEndNote(const ThreadEndNote&) = delete;
    ThreadEndNote& operator=(const ThreadEndNote&) = delete;
    ~ThreadEndNote() {
        if (name_.empty())
            return;
        const bool released = !held_ || stage.wait_for_release("end of " + name_);
        stage.note("thread end " + name_ + (released ? "" : " never released"));
    }

private:
    std::string name_;
    bool held_ = false;
};

void notes_its_thread_end() {
    const InFunction in;
    thread_local ThreadEndNote end_note;
    end_note.arm(in.name());
    at_test_thread_exit([name = in.name()] { stage.note("exit action " + name); });
}

// Its thread's end is held until the test's "end of" cue.
void holds_its_thread_end() {
    const InFunction in;
    thread_local ThreadEndNote end_note;
    end_note.arm(in.name(), true);
}

void sleeps_a_while() {
    const InFunction in;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void meets_its_cohort() {
    const InFunction in;
    if (!stage.meet_cohort())
        test_runner::fail("the cohort never met");
    std::cout << "out of " << in.name() << "\n";
}

// Notes where it runs: on the main thread or not, the thread's name as the
// system and as failure texts know it, and the size of its stack.
void notes_its_thread() {
    const InFunction in;
    stage.note_fact(in.name(), stage.on_main_thread() ? "main thread" : "own thread");
    char system_name[16] = {};
    pthread_getname_np(pthread_self(), system_name, sizeof system_name);
    stage.note_fact(in.name(), std::string("system name ") + system_name);
    stage.note_fact(in.name(), "runner name " + std::string(current_thread_name()));
    pthread_attr_t attr;
    std::size_t stack = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    }
    stage.note_fact(in.name(), "stack " + std::to_string(stack));
}

// The stack size of the last test thread that ran notes_its_stack_size: kept
// in a plain value, since a thread with the least stack the system allows has
// no room to spare for more (under AddressSanitizer least of all).
std::atomic<std::size_t> noted_stack{0};

void notes_its_stack_size() {
    pthread_attr_t attr;
    std::size_t stack = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    }
    noted_stack.store(stack);
}

using test_runner::testing_support::allowed_cpus;

void notes_its_cpus() {
    const InFunction in;
    stage.note_fact(in.name(), allowed_cpus());
}

// Fills 3 MiB of its stack, more than the default stack of a test thread holds.
[[gnu::noinline]] void uses_three_mib_of_stack() {
    const InFunction in;
    constexpr std::size_t SIZE = std::size_t{3} * 1024 * 1024;
    volatile char block[SIZE];
    for (std::size_t i = 0; i < SIZE; i += 4096)
        block[i] = 1;
    block[SIZE - 1] = 1;
    if (block[0] + block[SIZE - 1] != 2)
        test_runner::fail("the stack lost what was written to it");
}

// Counts its calls (by test name) and notes whether its thread has run a try
// before; fails while it has been called fewer than `passing_call` times.
template <int passing_call>
void fails_before_call() {
    const InFunction in;
    thread_local bool ran_here = false;
    if (ran_here)
        stage.note_fact(in.name(), "thread reused");
    ran_here = true;
    stage.note_fact(in.name(), "call");
    const auto calls = static_cast<int>(stage.facts(in.name()).size());
    std::cout << "call " << calls << "\n";
    if (calls < passing_call)
        test_runner::fail("not yet");
}

// Fails on its second call only.
void fails_on_second_call() {
    const InFunction in;
    stage.note_fact(in.name(), "call");
    if (stage.facts(in.name()).size() == 2)
        test_runner::fail("the second call fails");
}

TestDescriptor test(std::string_view name, void (*fn)()) {
    return {.name = name,
            .source_path = "cases.cpp",
            .start_line = 1,
            .start_col = 1,
            .test_type = TestType::unit,
            .test_fn = fn};
}

TestDescriptor ignored(std::string_view name, void (*fn)(),
                       std::optional<std::string_view> reason = std::nullopt) {
    TestDescriptor desc = test(name, fn);
    desc.ignore = true;
    desc.ignore_message = reason;
    return desc;
}

std::string status_text(const TestResult& result) {
    switch (result.status) {
        case TestStatus::ok:
            return "ok";
        case TestStatus::failed:
            return "failed";
        case TestStatus::failed_with_message:
            return "failed_with_message: " + result.message;
        case TestStatus::ignored:
            return result.ignore_message ? "ignored: " + *result.ignore_message : "ignored";
        case TestStatus::time_limit_exceeded:
            return "time_limit_exceeded";
    }
    return "?";
}

// Logs each event on the stage, keeps the records of the results, checks that
// every call comes from the thread that runs the loop, and fails the write of
// one chosen event when told to.
class RecordingEvents final : public RunEvents {
public:
    IoStatus test_start(const TestDescriptor& desc) override {
        return record("start " + std::string(desc.name) + (desc.ignore ? " (ignored)" : ""));
    }
    IoStatus test_timeout(const TestDescriptor& desc) override {
        return record("timeout " + std::string(desc.name));
    }
    IoStatus test_result(CompletedTest test) override {
        const std::string name(test.desc.name);
        outputs_[name] = test.output;
        std::vector<std::string> earlier;
        for (const FailedTry& failed : test.earlier_tries)
            earlier.push_back(status_text(failed.result) + ": " + failed.output);
        earlier_[name] = std::move(earlier);
        std::string entry = "result " + name + " " + status_text(test.result);
        if (test.try_number() > 1)
            entry += " on try " + std::to_string(test.try_number());
        return record(std::move(entry));
    }
    IoStatus test_failed_try(const TestDescriptor& desc, const FailedTry& failed) override {
        return record("failed try " + std::string(desc.name) + " " + status_text(failed.result));
    }

    void fail_write_of(std::string entry) { failing_ = std::move(entry); }
    // The event `entry` is held back until `until` is logged (for a loop that
    // never logs it, until the cue guard gives up, which fails the check).
    void hold_until(const std::string& entry, std::string until) {
        stage.release_on(std::move(until), entry);
        held_ = entry;
    }
    const std::string& output_of(const std::string& name) { return outputs_[name]; }
    // The record's earlier tries: each one's status and output.
    const std::vector<std::string>& earlier_tries_of(const std::string& name) {
        return earlier_[name];
    }

private:
    IoStatus record(std::string entry) {
        EXPECT_TRUE(stage.on_main_thread()) << entry << " sent from another thread";
        if (entry == held_) {
            EXPECT_TRUE(stage.wait_for_release(entry)) << entry << " held for ever";
        }
        const bool fails_now = entry == failing_;
        stage.note(std::move(entry));
        if (fails_now)
            return IoError{EIO};
        return {};
    }

    std::string failing_;
    std::string held_;
    std::map<std::string, std::string> outputs_;
    std::map<std::string, std::vector<std::string>> earlier_;
};

struct Ran {
    IoStatus status;
    bool left_running = false;
};

Ran run(const std::vector<TestDescriptor>& tests, const RunSettings& settings,
        RecordingEvents& events) {
    std::vector<const TestDescriptor*> order;
    for (const TestDescriptor& t : tests)
        order.push_back(&t);
    RunEnd end;
    IoStatus status = run_tests(order, settings, events, &end);
    return {status, end.left_running};
}

RunSettings serial() {
    return {};
}

RunSettings parallel(std::size_t workers) {
    RunSettings settings;
    settings.threads = workers;
    return settings;
}

// Every test has one start and, unless `unfinished`, one result after it; and
// no more tests than `workers` are ever started and not yet reported.
void expect_each_started_then_reported(const std::vector<std::string>& events,
                                       const std::vector<std::string>& names, std::size_t workers,
                                       const std::set<std::string>& unfinished = {}) {
    for (const std::string& name : names) {
        const auto is_start = [&](const std::string& e) {
            return e == "start " + name || e == "start " + name + " (ignored)";
        };
        const auto is_result = [&](const std::string& e) {
            return e.starts_with("result " + name + " ");
        };
        EXPECT_EQ(std::count_if(events.begin(), events.end(), is_start), 1) << name;
        const auto results = std::count_if(events.begin(), events.end(), is_result);
        EXPECT_EQ(results, unfinished.contains(name) ? 0 : 1) << name;
        EXPECT_LT(std::find_if(events.begin(), events.end(), is_start),
                  std::find_if(events.begin(), events.end(), is_result))
            << name;
    }
    std::size_t in_flight = 0;
    for (const std::string& e : events) {
        if (e.starts_with("start "))
            ++in_flight;
        if (e.starts_with("result "))
            --in_flight;
        EXPECT_LE(in_flight, workers) << "at " << e;
    }
}

// Where an entry stands in the log; the log's end when it is missing.
std::ptrdiff_t position_of(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) - log.begin();
}

int refuse_for_lack_of_threads(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
}

int refuse_for_lack_of_permission(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EPERM;
}

class RunTests : public testing::Test {
protected:
    void SetUp() override {
        install_capturing_streams();
        // Backtraces off; the one-time note, which would make outputs depend on
        // the order of the tests, claimed here.
        configure_failure_reports(MapEnvironment());
        (void)take_backtrace_note();
        stage.reset(std::this_thread::get_id());
    }
    void TearDown() override { set_thread_create_for_testing(nullptr); }
};

using Log = std::vector<std::string>;

// The failure text that fails() leaves in the output of test `name`, run on
// the thread numbered `thread`.
std::string failure_of_fails(const std::string& name, const std::string& thread) {
    return "\nthread '" + name + "' (" + thread +
           ") panicked at test_runner/tests/run/test_run_test.cpp:" +
           std::to_string(fails_at.line()) + ":" + std::to_string(fails_at.column()) +
           ":\nfails on purpose\n";
}

// The thread number in a failure text: the digits after the thread's name.
std::string thread_number_in(const std::string& output) {
    const std::size_t open = output.find("' (");
    if (open == std::string::npos)
        return "?";
    const std::size_t digits = output.find_first_not_of("0123456789", open + 3);
    return output.substr(open + 3, digits - open - 3);
}

TEST_F(RunTests, SerialRunsEachTestToItsResultBeforeTheNextStarts) {
    RecordingEvents events;
    const Ran ran = run({test("a", passes), test("b", fails), test("c", passes)}, serial(), events);
    EXPECT_TRUE(ran.status);
    EXPECT_FALSE(ran.left_running);
    EXPECT_EQ(stage.log(), (Log{"start a", "run a", "result a ok", "start b", "run b",
                                "result b failed", "start c", "run c", "result c ok"}));
    EXPECT_EQ(stage.most_at_once(), 1);
    EXPECT_EQ(events.output_of("a"), "out of a\n");
    const std::string b_output = events.output_of("b");
    EXPECT_EQ(b_output, failure_of_fails("b", thread_number_in(b_output)));
}

TEST_F(RunTests, IgnoredTestsAreReportedWithoutRunning) {
    struct Case {
        const char* label;
        bool run_tests;
        bool ignore_cleared;
        Log expected;
    };
    // An ignored result carries the declared reason, if any.
    const std::vector<Case> cases = {
        {"ignore flag",
         true,
         false,
         {"start a", "run a", "result a ok", "start i (ignored)", "result i ignored",
          "start r (ignored)", "result r ignored: not today"}},
        {"ignore flag cleared",
         true,
         true,
         {"start a", "run a", "result a ok", "start i", "run i", "result i ok", "start r", "run r",
          "result r ok"}},
        {"running tests off",
         false,
         false,
         {"start a", "result a ignored", "start i (ignored)", "result i ignored",
          "start r (ignored)", "result r ignored: not today"}},
        {"running tests off, ignore flag cleared",
         false,
         true,
         {"start a", "result a ignored", "start i", "result i ignored", "start r",
          "result r ignored: not today"}},
    };
    for (const auto& c : cases) {
        stage.reset(std::this_thread::get_id());
        RunSettings settings = serial();
        settings.run_tests = c.run_tests;
        settings.ignore_cleared = c.ignore_cleared;
        RecordingEvents events;
        const Ran ran =
            run({test("a", passes), ignored("i", passes), ignored("r", passes, "not today")},
                settings, events);
        EXPECT_TRUE(ran.status) << c.label;
        EXPECT_EQ(stage.log(), c.expected) << c.label;
    }
}

TEST_F(RunTests, IgnoredTestsInAParallelRun) {
    RunSettings settings = parallel(2);
    settings.run_tests = false;
    RecordingEvents events;
    const Ran ran =
        run({test("a", passes), ignored("b", passes), test("c", fails)}, settings, events);
    EXPECT_TRUE(ran.status);
    const Log sent = stage.log();
    expect_each_started_then_reported(sent, {"a", "b", "c"}, 2);
    for (const std::string name : {"a", "b", "c"}) {
        EXPECT_NE(std::find(sent.begin(), sent.end(), "result " + name + " ignored"), sent.end())
            << name;
    }
    EXPECT_EQ(stage.most_at_once(), 0);
}

// Two workers, three tests: `a` waits until `c` has been reported, so `b` ends
// first, `c` takes the slot that `b` left, and `a` ends last.
TEST_F(RunTests, ParallelResultsComeAsTestsEndAndAFreedSlotIsReused) {
    stage.release_on("result c ok", "a");
    RecordingEvents events;
    const Ran ran =
        run({test("a", waits), test("b", passes), test("c", passes)}, parallel(2), events);
    EXPECT_TRUE(ran.status);
    EXPECT_FALSE(ran.left_running);
    EXPECT_EQ(stage.events(),
              (Log{"start a", "start b", "result b ok", "start c", "result c ok", "result a ok"}));
    EXPECT_LE(stage.most_at_once(), 2);
}

// When `b` ends, `c` takes its slot before `b` is reported: the result of `b`
// is held back until `c` runs, which only a loop that starts `c` first lets
// happen. The events keep their order all the same, and `b` has ended, exit
// actions and all, before `c` runs.
TEST_F(RunTests, ParallelTheNextTestStartsBeforeTheLastResultIsSent) {
    stage.release_on("result c ok", "a");
    RecordingEvents events;
    events.hold_until("result b ok", "run c");
    const Ran ran = run({test("a", waits), test("b", notes_its_thread_end), test("c", passes)},
                        parallel(2), events);
    EXPECT_TRUE(ran.status);
    EXPECT_FALSE(ran.left_running);
    const Log log = stage.log();
    Log sent = stage.events();
    std::erase_if(sent, [](const std::string& e) {
        return e.starts_with("exit action ") || e.starts_with("thread end ");
    });
    EXPECT_EQ(sent,
              (Log{"start a", "start b", "result b ok", "start c", "result c ok", "result a ok"}));
    EXPECT_LT(position_of(log, "exit action b"), position_of(log, "run c"));
    EXPECT_LT(position_of(log, "run c"), position_of(log, "result b ok"));
    // The thread of `b` may end after its result, but not after the run.
    EXPECT_LT(position_of(log, "thread end b"), std::ssize(log));
}

// One test at a time: a test's thread has ended, exit actions and thread_local
// objects too, before its result is sent and the next test starts; so nothing
// it leaves behind runs beside the next test.
TEST_F(RunTests, SerialATestsThreadEndsBeforeItsResult) {
    RecordingEvents events;
    const Ran ran =
        run({test("a", notes_its_thread_end), test("b", notes_its_thread_end)}, serial(), events);
    EXPECT_TRUE(ran.status);
    EXPECT_EQ(stage.log(),
              (Log{"start a", "run a", "exit action a", "thread end a", "result a ok", "start b",
                   "run b", "exit action b", "thread end b", "result b ok"}));
}

// In parallel mode the threads of ended tests are joined off the run's path,
// but all of them before the run returns.
TEST_F(RunTests, ParallelEveryThreadHasEndedWhenTheRunReturns) {
    const std::vector<std::string> names = {"t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    std::vector<TestDescriptor> tests;
    for (const std::string& name : names)
        tests.push_back(test(name, notes_its_thread_end));
    RecordingEvents events;
    const Ran ran = run(tests, parallel(3), events);
    EXPECT_TRUE(ran.status);
    EXPECT_FALSE(ran.left_running);
    const Log log = stage.log();
    for (const std::string& name : names) {
        EXPECT_LT(position_of(log, "thread end " + name), std::ssize(log)) << name;
        // The exit actions, unlike the thread's end, come before the result.
        EXPECT_LT(position_of(log, "exit action " + name),
                  position_of(log, "result " + name + " ok"))
            << name;
    }
}

// Threads still ending hold up no other test: three tests whose threads end
// only once the last test's result is out, on two workers.
TEST_F(RunTests, ParallelThreadsSlowToEndHoldUpNoOtherTest) {
    const std::vector<std::string> held = {"h1", "h2", "h3"};
    std::vector<TestDescriptor> tests;
    for (const std::string& name : held) {
        tests.push_back(test(name, holds_its_thread_end));
        stage.release_on("result last ok", "end of " + name);
    }
    tests.push_back(test("last", passes));
    RecordingEvents events;
    const Ran ran = run(tests, parallel(2), events);
    EXPECT_TRUE(ran.status);
    const Log log = stage.log();
    for (const std::string& name : held) {
        EXPECT_GT(position_of(log, "thread end " + name), position_of(log, "result last ok"))
            << name;
        EXPECT_LT(position_of(log, "thread end " + name), std::ssize(log)) << name;
    }
}

// Seven tests on three workers, in cohorts of three that each wait until the
// whole cohort runs: three tests run at once, never more.
TEST_F(RunTests, AsManyTestsRunAtOnceAsThereAreWorkers) {
    const std::vector<std::string> names = {"t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    std::vector<TestDescriptor> tests;
    for (const std::string& name : names)
        tests.push_back(test(name, meets_its_cohort));
    stage.form_cohorts(3, 7);
    RecordingEvents events;
    const Ran ran = run(tests, parallel(3), events);
    EXPECT_TRUE(ran.status);
    EXPECT_FALSE(ran.left_running);
    const Log sent = stage.events();
    expect_each_started_then_reported(sent, names, 3);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& e) { return e.ends_with(" ok"); }),
              7);
    EXPECT_EQ(stage.most_at_once(), 3);
    // Tests that print at the same time each keep their own output.
    for (const std::string& name : names)
        EXPECT_EQ(events.output_of(name), "out of " + name + "\n");
}

TEST_F(RunTests, WorkersBeyondTheNumberOfTests) {
    RecordingEvents events;
    const Ran ran = run({test("a", passes), test("b", passes)}, parallel(1000000), events);
    EXPECT_TRUE(ran.status);
    expect_each_started_then_reported(stage.events(), {"a", "b"}, 2);
}

TEST_F(RunTests, FailFastInSerialModeStopsAfterAFailedResult) {
    // The time limit that a passing unit test always reaches.
    TestTimeOptions strict;
    strict.error_on_excess = true;
    strict.unit = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    struct Case {
        const char* label;
        TestDescriptor first;
        std::optional<TestTimeOptions> time_options;
        Log expected;
    };
    const std::vector<Case> cases = {
        {"failed", test("a", fails), std::nullopt, {"start a", "run a", "result a failed"}},
        {"failed after its result",
         test("a", fails_after_its_result),
         std::nullopt,
         {"start a", "run a", "result a failed_with_message: panicked after reporting success"}},
        {"over its time limit",
         test("a", passes),
         strict,
         {"start a", "run a", "result a time_limit_exceeded"}},
        {"passed",
         test("a", passes),
         std::nullopt,
         {"start a", "run a", "result a ok", "start b", "run b", "result b ok"}},
        {"ignored",
         ignored("a", fails),
         std::nullopt,
         {"start a (ignored)", "result a ignored", "start b", "run b", "result b ok"}},
    };
    for (const auto& c : cases) {
        stage.reset(std::this_thread::get_id());
        RunSettings settings = serial();
        settings.fail_fast = true;
        settings.tries.time_options = c.time_options;
        TestDescriptor second = test("b", passes);
        second.test_type = TestType::integration;  // under the strict limit's reach
        RecordingEvents events;
        const Ran ran = run({c.first, second}, settings, events);
        EXPECT_TRUE(ran.status) << c.label;
        EXPECT_FALSE(ran.left_running) << c.label;
        EXPECT_EQ(stage.log(), c.expected) << c.label;
    }
}

// `a` is still running when `b` fails: the run ends at once, `a` is neither
// waited for nor reported, and `c` never starts. `a` is let go as `b` is
// reported, so a loop that waited for it would report it.
TEST_F(RunTests, FailFastEndsAParallelRunWithTestsInFlight) {
    stage.release_on("result b failed", "a");
    RunSettings settings = parallel(2);
    settings.fail_fast = true;
    RecordingEvents events;
    const Ran ran = run({test("a", waits), test("b", fails), test("c", passes)}, settings, events);
    EXPECT_TRUE(ran.status);
    EXPECT_TRUE(ran.left_running);
    EXPECT_EQ(stage.events(), (Log{"start a", "start b", "result b failed"}));
    ASSERT_TRUE(stage.wait_until_left("a"));
    const Log log = stage.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "run c"), 0);
}

// The next test takes a slot before the last result is sent, but never after a
// result that ends the run: every way of failing keeps `c` from running.
TEST_F(RunTests, FailFastInParallelModeStartsNothingAfterAnyFailure) {
    TestTimeOptions strict;
    strict.error_on_excess = true;
    strict.unit = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    struct Case {
        const char* label;
        void (*second)();
        std::optional<TestTimeOptions> time_options;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"failed after its result", fails_after_its_result, std::nullopt,
         "result b failed_with_message: panicked after reporting success"},
        {"over its time limit", passes, strict, "result b time_limit_exceeded"},
    };
    for (const auto& c : cases) {
        stage.reset(std::this_thread::get_id());
        stage.release_on(c.result, "a");
        RunSettings settings = parallel(2);
        settings.fail_fast = true;
        settings.tries.time_options = c.time_options;
        TestDescriptor first = test("a", waits);
        first.test_type = TestType::integration;  // out of the strict limit's reach
        RecordingEvents events;
        const Ran ran = run({first, test("b", c.second), test("c", passes)}, settings, events);
        EXPECT_TRUE(ran.status) << c.label;
        EXPECT_TRUE(ran.left_running) << c.label;
        EXPECT_EQ(stage.events(), (Log{"start a", "start b", c.result})) << c.label;
        ASSERT_TRUE(stage.wait_until_left("a")) << c.label;
        const Log log = stage.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "run c"), 0) << c.label;
    }
}

TEST_F(RunTests, WithoutFailFastAFailureDoesNotStopAParallelRun) {
    stage.release_on("result b failed", "a");
    RecordingEvents events;
    const Ran ran = run({test("a", waits_then_fails), test("b", fails), test("c", passes)},
                        parallel(2), events);
    EXPECT_TRUE(ran.status);
    EXPECT_FALSE(ran.left_running);
    const Log sent = stage.events();
    expect_each_started_then_reported(sent, {"a", "b", "c"}, 2);
    EXPECT_EQ(sent.at(2), "result b failed");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "result a failed"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "result c ok"), sent.end());
}

TEST_F(RunTests, StillRunningNoticeOnceAfterTheNoticeTime) {
    stage.release_on("timeout a", "a");
    RunSettings settings = parallel(2);
    settings.timeout_notice = std::chrono::milliseconds(1);
    RecordingEvents events;
    const Ran ran = run({test("a", waits)}, settings, events);
    EXPECT_TRUE(ran.status);
    EXPECT_EQ(stage.events(), (Log{"start a", "timeout a", "result a ok"}));
}

// Each test that outlives the notice gets it once: both run until their own notice.
TEST_F(RunTests, StillRunningNoticeForEachTestInFlight) {
    stage.release_on("timeout a", "a");
    stage.release_on("timeout b", "b");
    RunSettings settings = parallel(2);
    settings.timeout_notice = std::chrono::milliseconds(1);
    RecordingEvents events;
    const Ran ran = run({test("a", waits), test("b", waits)}, settings, events);
    EXPECT_TRUE(ran.status);
    const Log sent = stage.events();
    expect_each_started_then_reported(sent, {"a", "b"}, 2);
    for (const std::string name : {"a", "b"}) {
        const auto notice = std::find(sent.begin(), sent.end(), "timeout " + name);
        ASSERT_NE(notice, sent.end()) << name;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "timeout " + name), 1) << name;
        EXPECT_LT(notice, std::find(sent.begin(), sent.end(), "result " + name + " ok")) << name;
    }
}

TEST_F(RunTests, NoNoticeBeforeTheNoticeTimeNorInSerialMode) {
    RunSettings quick_notice = serial();
    quick_notice.timeout_notice = std::chrono::milliseconds(1);
    RecordingEvents serial_events;
    EXPECT_TRUE(run({test("a", sleeps_a_while)}, quick_notice, serial_events).status);
    EXPECT_EQ(stage.log(), (Log{"start a", "run a", "result a ok"}));

    stage.reset(std::this_thread::get_id());
    RecordingEvents parallel_events;
    EXPECT_TRUE(run({test("a", sleeps_a_while)}, parallel(2), parallel_events).status);
    EXPECT_EQ(stage.log(), (Log{"start a", "run a", "result a ok"}));
}

TEST_F(RunTests, AFailedEventEndsTheRunWithItsError) {
    struct Case {
        const char* label;
        RunSettings settings;
        std::string failing;
        Log expected;
    };
    const std::vector<Case> cases = {
        {"serial, a start", serial(), "start b", {"start a", "run a", "result a ok", "start b"}},
        {"serial, a result", serial(), "result a ok", {"start a", "run a", "result a ok"}},
    };
    for (const auto& c : cases) {
        stage.reset(std::this_thread::get_id());
        RecordingEvents events;
        events.fail_write_of(c.failing);
        const Ran ran =
            run({test("a", passes), test("b", passes), test("c", passes)}, c.settings, events);
        ASSERT_FALSE(ran.status) << c.label;
        EXPECT_EQ(ran.status.error(), IoError{EIO}) << c.label;
        EXPECT_EQ(stage.log(), c.expected) << c.label;
    }
}

// A failed write while a test runs: the run ends, the test is let go.
TEST_F(RunTests, AFailedEventLeavesTestsInFlightRunning) {
    RecordingEvents events;
    events.fail_write_of("start b");
    const Ran ran = run({test("a", waits), test("b", passes)}, parallel(2), events);
    EXPECT_EQ(ran.status.error(), IoError{EIO});
    EXPECT_TRUE(ran.left_running);
    EXPECT_EQ(stage.events(), (Log{"start a", "start b"}));
    stage.release("a");
    ASSERT_TRUE(stage.wait_until_left("a"));
}

TEST_F(RunTests, AFailureAfterAnOkResultFailsTheTest) {
    for (const RunSettings& settings : {serial(), parallel(2)}) {
        stage.reset(std::this_thread::get_id());
        RecordingEvents events;
        EXPECT_TRUE(run({test("a", fails_after_its_result)}, settings, events).status);
        EXPECT_EQ(
            stage.events(),
            (Log{"start a", "result a failed_with_message: panicked after reporting success"}))
            << settings.threads;
    }
}

TEST_F(RunTests, EachTestRunsOnAThreadNamedAfterIt) {
    RecordingEvents events;
    EXPECT_TRUE(
        run({test("short", notes_its_thread), test("a_name_longer_than_fifteen", notes_its_thread),
             test("fourteen_bytes\xc3\xa9", notes_its_thread)},
            parallel(2), events)
            .status);
    const auto first_three = [](const std::vector<std::string>& facts) {
        return std::vector<std::string>(
            facts.begin(), facts.begin() + std::min<std::ptrdiff_t>(3, std::ssize(facts)));
    };
    EXPECT_EQ(first_three(stage.facts("short")),
              (Log{"own thread", "system name short", "runner name short"}));
    // The system keeps 15 bytes of a name, cut where a character starts.
    EXPECT_EQ(first_three(stage.facts("a_name_longer_than_fifteen")),
              (Log{"own thread", "system name a_name_longer_t",
                   "runner name a_name_longer_than_fifteen"}));
    EXPECT_EQ(
        first_three(stage.facts("fourteen_bytes\xc3\xa9")),
        (Log{"own thread", "system name fourteen_bytes", "runner name fourteen_bytes\xc3\xa9"}));
}

// Notes its processors after keeping one busy for a while: the test after it
// has its thread made where it ended.
void busy_then_notes_its_cpus() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < until) {
    }
    notes_its_cpus();
}

// A test that takes the slot of an ended one that kept its processor busy has
// its thread made on the processor that test ended on, and the run loop's
// thread is moved there too; a run whose tests all start at once keeps the
// loop's thread on its processor from the start, and makes the first test's
// thread there. Yet every test runs on all the processors the run may use, the
// short ones made while the loop is on one processor as well, and the loop's
// thread has them all back when the run returns.
TEST_F(RunTests, EveryTestRunsOnTheProcessorsOfTheRun) {
    const std::string of_the_run = allowed_cpus();
    struct Case {
        std::vector<std::string> names;  // b: busy for a while first
        std::size_t threads;
    };
    const std::vector<Case> cases = {
        {{"b1", "s1", "b2", "s2", "b3", "s3", "b4", "s4"}, 2},
        {{"s1", "s2"}, 2},
        {{"s1", "b1", "s2"}, 4},
        {{"b1"}, 2},
    };
    for (const Case& c : cases) {
        stage.reset(std::this_thread::get_id());
        std::vector<TestDescriptor> tests;
        for (const std::string& name : c.names)
            tests.push_back(test(name, name[0] == 'b' ? busy_then_notes_its_cpus : notes_its_cpus));
        RecordingEvents events;
        EXPECT_TRUE(run(tests, parallel(c.threads), events).status);
        for (const std::string& name : c.names)
            EXPECT_EQ(stage.facts(name), Log{of_the_run}) << name << " of " << c.names.size();
        EXPECT_EQ(allowed_cpus(), of_the_run) << c.names.size();
    }
}

// The stack size of test threads, from the settings: at least what they ask
// for, and never below the system's least when they ask for less.
TEST_F(RunTests, TestThreadsGetTheStackSizeOfTheSettings) {
    for (const std::size_t asked :
         {DEFAULT_TEST_STACK_SIZE, std::size_t{8} << 20, std::size_t{1}}) {
        stage.reset(std::this_thread::get_id());
        RunSettings settings = serial();
        settings.stack_size = asked;
        RecordingEvents events;
        noted_stack.store(0);
        EXPECT_TRUE(run({test("a", notes_its_stack_size)}, settings, events).status);
        EXPECT_EQ(stage.events(), (Log{"start a", "result a ok"})) << asked;
        const std::size_t got = noted_stack.load();
        EXPECT_GE(got, asked);
        // No more than the next size up: the setting is what decides. Under
        // ThreadSanitizer, whose threads need room of their own, a stack
        // smaller than its minimum is raised to it.
        if (!SANITIZER_RAISES_SMALL_STACKS || asked >= DEFAULT_TEST_STACK_SIZE) {
            EXPECT_LT(got, std::max<std::size_t>(asked, 1U << 20) * 2) << asked;
        }
    }
}

TEST_F(RunTests, ATestThatNeedsMoreThanTheDefaultStack) {
    RunSettings settings = serial();
    settings.stack_size = std::size_t{8} << 20;
    RecordingEvents events;
    EXPECT_TRUE(run({test("deep", uses_three_mib_of_stack)}, settings, events).status);
    EXPECT_EQ(stage.events(), (Log{"start deep", "result deep ok"}));
}

// Out of threads for now: each test runs on the loop's own thread instead, with
// its output captured and its failure text naming it.
TEST_F(RunTests, WithoutThreadsToSpareTestsRunOnTheMainThread) {
    set_thread_create_for_testing(refuse_for_lack_of_threads);
    RecordingEvents events;
    const Ran ran = run({test("a", notes_its_thread), test("b", fails), test("c", passes),
                         test("d", fails_after_its_result)},
                        serial(), events);
    EXPECT_TRUE(ran.status);
    EXPECT_FALSE(ran.left_running);
    EXPECT_EQ(stage.log(),
              (Log{"start a", "run a", "result a ok", "start b", "run b", "result b failed",
                   "start c", "run c", "result c ok", "start d", "run d",
                   "result d failed_with_message: panicked after reporting success"}));
    EXPECT_EQ(stage.facts("a").at(0), "main thread");
    EXPECT_EQ(stage.facts("a").at(2), "runner name a");
    EXPECT_EQ(events.output_of("b"), failure_of_fails("b", std::to_string(current_thread_id())));
    EXPECT_EQ(events.output_of("c"), "out of c\n");
    // The main thread has its own name back.
    EXPECT_NE(current_thread_name(), "b");
}

TEST_F(RunTests, WithoutThreadsToSpareAParallelRunGoesOn) {
    set_thread_create_for_testing(refuse_for_lack_of_threads);
    RecordingEvents events;
    const Ran ran =
        run({test("a", notes_its_thread), test("b", notes_its_thread), test("c", notes_its_thread)},
            parallel(2), events);
    EXPECT_TRUE(ran.status);
    EXPECT_FALSE(ran.left_running);
    expect_each_started_then_reported(stage.events(), {"a", "b", "c"}, 2);
    for (const std::string name : {"a", "b", "c"}) {
        EXPECT_EQ(stage.facts(name).at(0), "main thread") << name;
        EXPECT_EQ(events.output_of(name), "") << name;
    }
}

TEST_F(RunTests, AThreadRefusedForAnotherReasonStopsTheRunner) {
    set_thread_create_for_testing(refuse_for_lack_of_permission);
    for (const RunSettings& settings : {serial(), parallel(2)}) {
        stage.reset(std::this_thread::get_id());
        RecordingEvents events;
        try {
            (void)run({test("a", passes), test("b", passes)}, settings, events);
            ADD_FAILURE() << "the run went on";
        } catch (const TestFailure& failure) {
            EXPECT_EQ(failure.message(),
                      "failed to spawn thread to run test: Operation not permitted (os error 1)");
        }
        EXPECT_EQ(stage.log(), (Log{"start a"})) << settings.threads;
    }
}

// --- tries: retries and repeats -------------------------------------------

RunSettings with_retries(RunSettings settings, std::uint32_t retries) {
    settings.tries.retries = retries;
    return settings;
}

RunSettings with_repeats(RunSettings settings, std::uint32_t repeats) {
    settings.tries.repeats = repeats;
    return settings;
}

// The log's entries about one test, in order.
Log entries_of(const Log& log, const std::string& name) {
    Log mine;
    for (const std::string& e : log) {
        if (e.starts_with("start " + name) || e.starts_with("result " + name + " ") ||
            e.starts_with("failed try " + name + " ")) {
            mine.push_back(e);
        }
    }
    return mine;
}

TEST_F(RunTests, AFailedTestRunsAgainUpToItsRetries) {
    struct Case {
        const char* name;
        void (*fn)();
        std::uint32_t retries;
        Log expected;
        std::size_t calls;
    };
    const std::vector<Case> cases = {
        {"passes_on_2",
         fails_before_call<2>,
         2,
         {"start passes_on_2", "failed try passes_on_2 failed", "result passes_on_2 ok on try 2"},
         2},
        {"passes_on_3",
         fails_before_call<3>,
         2,
         {"start passes_on_3", "failed try passes_on_3 failed", "failed try passes_on_3 failed",
          "result passes_on_3 ok on try 3"},
         3},
        {"needs_4",
         fails_before_call<4>,
         2,
         {"start needs_4", "failed try needs_4 failed", "failed try needs_4 failed",
          "result needs_4 failed on try 3"},
         3},
        {"passes_at_once",
         fails_before_call<1>,
         2,
         {"start passes_at_once", "result passes_at_once ok"},
         1},
        {"no_retries",
         fails_before_call<2>,
         0,
         {"start no_retries", "result no_retries failed"},
         1},
    };
    for (const RunSettings& base : {serial(), parallel(3)}) {
        for (const Case& c : cases) {
            stage.reset(std::this_thread::get_id());
            RecordingEvents events;
            // A passing test beside it in parallel mode, so that the slots are shared.
            const Ran ran = run({test(c.name, c.fn), test("beside", passes)},
                                with_retries(base, c.retries), events);
            EXPECT_TRUE(ran.status);
            EXPECT_EQ(entries_of(stage.events(), c.name), c.expected)
                << c.name << " with " << base.threads << " workers";
            EXPECT_EQ(entries_of(stage.events(), "beside"),
                      (Log{"start beside", "result beside ok"}));
            const std::vector<std::string> facts = stage.facts(c.name);
            EXPECT_EQ(std::count(facts.begin(), facts.end(), "call"), c.calls) << c.name;
            // Each try runs afresh on a thread of its own.
            EXPECT_EQ(std::count(facts.begin(), facts.end(), "thread reused"), 0) << c.name;
            // The record keeps every failed try's output, oldest first.
            std::vector<std::string> earlier;
            for (std::size_t call = 1; call < c.calls; ++call)
                earlier.push_back("failed: call " + std::to_string(call) + "\n");
            const std::vector<std::string>& got = events.earlier_tries_of(c.name);
            ASSERT_EQ(got.size(), earlier.size()) << c.name;
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(got[i].starts_with(earlier[i])) << c.name << ": " << got[i];
            EXPECT_TRUE(events.output_of(c.name).starts_with("call " + std::to_string(c.calls)))
                << c.name;
        }
    }
}

TEST_F(RunTests, RetriesOfAFailureAfterAnOkResultAndNotOfIgnoredTests) {
    RecordingEvents events;
    const Ran ran = run({test("late", fails_after_its_result), ignored("skipped", fails)},
                        with_retries(serial(), 1), events);
    EXPECT_TRUE(ran.status);
    EXPECT_EQ(
        stage.events(),
        (Log{"start late", "failed try late failed_with_message: panicked after reporting success",
             "result late failed_with_message: panicked after reporting success on try 2",
             "start skipped (ignored)", "result skipped ignored"}));
}

TEST_F(RunTests, FailFastStopsAtATestThatFailsEveryTryOnly) {
    for (const RunSettings& base : {serial(), parallel(1)}) {
        stage.reset(std::this_thread::get_id());
        RunSettings settings = with_retries(base, 1);
        settings.fail_fast = true;
        RecordingEvents events;
        (void)run(
            {test("flaky", fails_before_call<2>), test("broken", fails), test("after", passes)},
            settings, events);
        EXPECT_EQ(entries_of(stage.events(), "flaky"),
                  (Log{"start flaky", "failed try flaky failed", "result flaky ok on try 2"}));
        EXPECT_EQ(
            entries_of(stage.events(), "broken"),
            (Log{"start broken", "failed try broken failed", "result broken failed on try 2"}));
        EXPECT_EQ(entries_of(stage.events(), "after"), Log{});
    }
}

// A supervised run's next worker gets what the last one left of a test: its
// tries so far, which count against its retries and stay in its record, and
// the try that ended that worker, settled before anything runs. Its start was
// sent already.
TEST_F(RunTests, ACarriedTestPicksUpWhereItsTriesWere) {
    for (const RunSettings& base : {serial(), parallel(2)}) {
        stage.reset(std::this_thread::get_id());
        const std::vector<TestDescriptor> tests = {test("resumed", fails), test("crashed", passes),
                                                   test("fresh", fails)};
        std::vector<PlannedTest> plan(tests.size());
        for (std::size_t i = 0; i < tests.size(); ++i)
            plan[i].test = &tests[i];
        plan[0].carried = std::make_unique<CarriedTest>();
        plan[0].carried->tries.run = 3;
        plan[0].carried->tries.started = true;
        plan[0].carried->tries.failed = {FailedTry{TestResult::failed(), "first\n", {}, {}},
                                         FailedTry{TestResult::failed(), "second\n", {}, {}}};
        plan[1].carried = std::make_unique<CarriedTest>();
        plan[1].carried->tries.started = true;
        CompletedTest ended;
        ended.result = TestResult::failed();
        ended.output = "error: test crashed: signal 11 (SIGSEGV)\n";
        plan[1].carried->ended_try = std::move(ended);
        RecordingEvents events;
        RunEnd end;
        EXPECT_TRUE(run_tests(plan, with_retries(base, 2), events, &end));
        EXPECT_EQ(entries_of(stage.events(), "resumed"), (Log{"result resumed failed on try 3"}))
            << base.threads;
        EXPECT_EQ(events.earlier_tries_of("resumed"),
                  (std::vector<std::string>{"failed: first\n", "failed: second\n"}));
        EXPECT_EQ(entries_of(stage.events(), "crashed"),
                  (Log{"failed try crashed failed", "result crashed ok on try 2"}))
            << base.threads;
        EXPECT_EQ(events.earlier_tries_of("crashed"),
                  (std::vector<std::string>{"failed: error: test crashed: signal 11 (SIGSEGV)\n"}));
        EXPECT_EQ(entries_of(stage.events(), "fresh"),
                  (Log{"start fresh", "failed try fresh failed", "failed try fresh failed",
                       "result fresh failed on try 3"}))
            << base.threads;
        const Log log = stage.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "run resumed"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "run crashed"), 1);
    }
}

TEST_F(RunTests, RepeatsRunATestUntilItsFirstFailingRun) {
    for (const RunSettings& base : {serial(), parallel(2)}) {
        stage.reset(std::this_thread::get_id());
        RecordingEvents events;
        // Retries do not apply to repeated tests.
        const Ran ran = run({test("steady", passes), test("second_fails", fails_on_second_call),
                             ignored("skipped", passes)},
                            with_retries(with_repeats(base, 3), 2), events);
        EXPECT_TRUE(ran.status);
        const Log log = stage.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "run steady"), 3);
        EXPECT_EQ(std::count(log.begin(), log.end(), "run second_fails"), 2);
        EXPECT_EQ(std::count(log.begin(), log.end(), "run skipped"), 0);
        EXPECT_EQ(entries_of(stage.events(), "steady"), (Log{"start steady", "result steady ok"}));
        EXPECT_EQ(entries_of(stage.events(), "second_fails"),
                  (Log{"start second_fails", "result second_fails failed"}));
        EXPECT_TRUE(events.output_of("second_fails")
                        .ends_with("the second call fails\nfailed on run 2 of 3\n"))
            << events.output_of("second_fails");
    }
}

TEST_F(RunTests, NoTestsNoEvents) {
    for (const RunSettings& settings : {serial(), parallel(4)}) {
        RecordingEvents events;
        const Ran ran = run({}, settings, events);
        EXPECT_TRUE(ran.status);
        EXPECT_FALSE(ran.left_running);
        EXPECT_EQ(stage.log(), Log{});
    }
}

}  // namespace
}  // namespace test_runner
