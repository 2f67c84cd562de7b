// Running the selected tests and sending their run events.
#include "run/test_run.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "run/selection.hpp"
#include "run/test_thread.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

using Clock = std::chrono::steady_clock;

// A test that has been started and not yet reported.
struct Running {
    bool active = false;
    bool on_thread = false;
    pthread_t thread{};
    bool ended_by_failure = false;  // of a test run on the main thread
    std::optional<Clock::time_point> deadline;
    TestDescriptor desc;
};

class Runner {
public:
    // No more slots than tests: a worker count far above the number of tests
    // (--test-threads 1000000) must not cost memory.
    Runner(const RunSettings& settings, RunEvents& events, std::size_t test_count)
        : settings_(settings),
          events_(events),
          queue_(std::make_shared<CompletionQueue>()),
          running_(
              std::clamp<std::size_t>(test_count, 1, std::max<std::size_t>(settings.workers, 1))) {}

    IoStatus run(std::span<const TestDescriptor* const> tests) {
        IoStatus status = settings_.workers <= 1 ? run_serial(tests) : run_parallel(tests);
        detach_running();
        return status;
    }

    bool left_running() const { return left_running_; }

private:
    IoStatus run_serial(std::span<const TestDescriptor* const> tests) {
        for (const TestDescriptor* listed : tests) {
            const TestDescriptor& test = take_slot(0, *listed);
            TEST_RUNNER_TRY(events_.test_start(test));
            start(0, test);
            Completion done = queue_->pop();
            bool failed = false;
            TEST_RUNNER_TRY(finish(std::move(done), &failed));
            if (failed && settings_.fail_fast)
                break;
        }
        return {};
    }

    IoStatus run_parallel(std::span<const TestDescriptor* const> tests) {
        std::size_t next = 0;
        std::size_t running = 0;
        while (next < tests.size() || running > 0) {
            while (next < tests.size() && running < settings_.workers) {
                const std::size_t slot = free_slot();
                const TestDescriptor& test = take_slot(slot, *tests[next++]);
                TEST_RUNNER_TRY(events_.test_start(test));
                running_[slot].deadline = Clock::now() + settings_.timeout_notice;
                start(slot, test);
                ++running;
            }
            std::optional<Completion> done;
            while (!done) {
                const auto deadline = earliest_deadline();
                if (deadline) {
                    done = queue_->pop_until(*deadline);
                } else {
                    done = queue_->pop();
                }
                if (!done)
                    TEST_RUNNER_TRY(send_timeouts());
            }
            bool failed = false;
            TEST_RUNNER_TRY(finish(std::move(*done), &failed));
            --running;
            // Tests still running are neither waited for nor reported.
            if (failed && settings_.fail_fast)
                return {};
        }
        return {};
    }

    std::size_t free_slot() const {
        const auto it = std::find_if(running_.begin(), running_.end(),
                                     [](const Running& r) { return !r.active; });
        return static_cast<std::size_t>(it - running_.begin());
    }

    std::optional<Clock::time_point> earliest_deadline() const {
        std::optional<Clock::time_point> earliest;
        for (const Running& r : running_) {
            if (r.active && r.deadline && (!earliest || *r.deadline < *earliest)) {
                earliest = r.deadline;
            }
        }
        return earliest;
    }

    IoStatus send_timeouts() {
        const auto now = Clock::now();
        for (Running& r : running_) {
            if (r.active && r.deadline && *r.deadline <= now) {
                r.deadline.reset();
                TEST_RUNNER_TRY(events_.test_timeout(r.desc));
            }
        }
        return {};
    }

    // The slot's own copy of the next test's descriptor, as the run sees it.
    const TestDescriptor& take_slot(std::size_t slot, const TestDescriptor& listed) {
        running_[slot].desc = as_selected(listed, settings_.ignore_cleared);
        return running_[slot].desc;
    }

    // Starts the test whose descriptor take_slot put in the slot: ignored at once, on
    // a new thread, or on this thread when the system has no thread to give.
    void start(std::size_t slot, const TestDescriptor& test) {
        Running& r = running_[slot];
        r.active = true;
        r.on_thread = false;
        r.ended_by_failure = false;
        if (!settings_.run_tests || test.ignore) {
            r.deadline.reset();
            queue_->push({slot, CompletedTest{test, TestResult::ignored(), std::nullopt, {}}});
            return;
        }
        auto job = std::make_unique<TestJob>(TestJob{test, settings_.body, slot, queue_});
        const SpawnOutcome outcome = spawn_test_thread(job, settings_.stack_size);
        if (const auto* started = std::get_if<ThreadStarted>(&outcome)) {
            r.on_thread = true;
            r.thread = started->thread;
        } else if (std::holds_alternative<ThreadWouldBlock>(outcome)) {
            r.ended_by_failure = run_job_here(*job);
        } else {
            fail("failed to spawn thread to run test: " +
                 IoError{std::get<ThreadRefused>(outcome).code}.describe());
        }
    }

    // Waits for the test's thread to end and reports its result.
    IoStatus finish(Completion done, bool* failed) {
        Running& r = running_[done.slot];
        const bool ended_by_failure = r.on_thread ? join_test_thread(r.thread) : r.ended_by_failure;
        if (ended_by_failure && done.test.result.status == TestStatus::ok) {
            done.test.result = TestResult::failed_with_message("panicked after reporting success");
        }
        r.active = false;
        r.deadline.reset();
        *failed = done.test.result.counts_as_failed();
        return events_.test_result(std::move(done.test));
    }

    // Tests still running when the run ends early (--fail-fast, a failed write)
    // are let go.
    void detach_running() {
        for (Running& r : running_) {
            if (r.active && r.on_thread) {
                pthread_detach(r.thread);
                left_running_ = true;
            }
            r.active = false;
        }
    }

    const RunSettings& settings_;
    RunEvents& events_;
    std::shared_ptr<CompletionQueue> queue_;
    std::vector<Running> running_;
    bool left_running_ = false;
};

}  // namespace

IoStatus run_tests(std::span<const TestDescriptor* const> tests, const RunSettings& settings,
                   RunEvents& events, bool* left_running) {
    Runner runner(settings, events, tests.size());
    IoStatus status = runner.run(tests);
    *left_running = runner.left_running();
    return status;
}

}  // namespace test_runner
