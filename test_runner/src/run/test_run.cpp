// Running the selected tests and sending their run events.
#include "run/test_run.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exec/failure_report.hpp"
#include "run/selection.hpp"
#include "run/test_thread.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

using Clock = std::chrono::steady_clock;

// A test that has been started and not yet handed over.
struct Running {
    bool active = false;
    bool on_thread = false;
    pthread_t thread{};
    std::optional<Clock::time_point> deadline;
    TestDescriptor desc;
    // The test's try (or run, when it repeats), counted from 1.
    std::uint32_t run = 1;
    // Its failed tries so far, when it gets more (retries).
    std::vector<FailedTry> failed_tries;
    // Time of its passed runs before this one (repeats).
    Duration earlier_runs_time{};
    // Its timeout event has been sent: a later try sends none.
    bool noticed = false;
};

// How the start of a test went.
enum class Launch {
    done,            // on a thread of its own, or already in the queue (ignored)
    on_main_thread,  // no thread to spare: the job waits to run on this thread
    refused,         // the system refused a thread for another reason
};

// Whether a test runs again after a try.
enum class Again {
    no,
    retry,   // the try failed and the test has tries left
    repeat,  // the run passed and the test has runs left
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
              std::clamp<std::size_t>(test_count, 1, std::max<std::size_t>(settings.workers, 1))) {
        // The processors a test thread would get from this thread: those that
        // a thread made on one chosen processor takes back.
        have_run_cpus_ = pthread_getaffinity_np(pthread_self(), sizeof run_cpus_, &run_cpus_) == 0;
    }

    IoStatus run(std::span<const TestDescriptor* const> tests) {
        IoStatus status = settings_.workers <= 1 ? run_serial(tests) : run_parallel(tests);
        detach_running();
        join_ended(0);
        return status;
    }

    bool left_running() const { return left_running_; }

private:
    // One test at a time: its start is sent before it runs, and its thread has
    // ended (thread_local objects destroyed, whatever they print written)
    // before its result is sent and the next test starts.
    IoStatus run_serial(std::span<const TestDescriptor* const> tests) {
        for (const TestDescriptor* listed : tests) {
            const TestDescriptor& test = take_slot(0, *listed);
            TEST_RUNNER_TRY(events_.test_start(test));
            Completion done;
            while (true) {
                complete_launch(launch(0, test));
                done = queue_->pop();
                if (const std::optional<pthread_t> thread = release_slot(done.slot))
                    join_test_thread(*thread);
                const Again again = runs_again(done);
                if (again == Again::no)
                    break;
                if (again == Again::retry)
                    TEST_RUNNER_TRY(send_failed_try(done.slot));
            }
            const bool failed = counts_as_failed(done);
            TEST_RUNNER_TRY(report(std::move(done)));
            if (failed && settings_.fail_fast)
                break;
        }
        return {};
    }

    // Results are sent as tests end. When a test ends, the next one takes its
    // slot at once and only then is the ended test reported: the report's
    // writes and the wake of whoever reads them overlap the new test instead of
    // holding up its start. The new test's start is sent after that result, so
    // the events keep their order (and never show more tests in flight than
    // there are workers), though the test may already be running.
    //
    // The new thread is made on the processor where the ended test handed its
    // record over. That processor is about to fall idle, but while the ended
    // thread winds down it still looks busy, and a thread placed by the system
    // would land beside the other running test, with one processor idle until
    // the system moves it. The ended thread is joined later, off this path.
    IoStatus run_parallel(std::span<const TestDescriptor* const> tests) {
        std::size_t next = 0;
        std::size_t running = 0;
        while (next < tests.size() && running < settings_.workers) {
            const std::size_t slot = free_slot();
            const TestDescriptor& test = take_slot(slot, *tests[next++]);
            TEST_RUNNER_TRY(events_.test_start(test));
            complete_launch(launch(slot, test));
            ++running;
        }
        while (running > 0) {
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
            const std::size_t slot = done->slot;
            if (const std::optional<pthread_t> thread = release_slot(slot))
                ended_.push_back(*thread);
            if (const Again again = runs_again(*done); again != Again::no) {
                // The same test again in its slot, on a new thread: no result
                // to report yet.
                if (again == Again::retry)
                    TEST_RUNNER_TRY(send_failed_try(slot));
                complete_launch(launch(slot, running_[slot].desc, done->cpu));
                join_ended(running_.size());
                continue;
            }
            --running;
            const bool stops = settings_.fail_fast && counts_as_failed(*done);
            std::optional<Launch> started;
            if (!stops && next < tests.size()) {
                started = launch(slot, take_slot(slot, *tests[next++]), done->cpu);
                ++running;
            }
            TEST_RUNNER_TRY(report(std::move(*done)));
            // Tests still running are neither waited for nor reported.
            if (stops)
                return {};
            if (started) {
                TEST_RUNNER_TRY(events_.test_start(running_[slot].desc));
                complete_launch(*started);
            }
            join_ended(running_.size());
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
                r.noticed = true;
                TEST_RUNNER_TRY(events_.test_timeout(r.desc));
            }
        }
        return {};
    }

    // The slot's own copy of the next test's descriptor, as the run sees it.
    const TestDescriptor& take_slot(std::size_t slot, const TestDescriptor& listed) {
        Running& r = running_[slot];
        r.desc = as_selected(listed, settings_.ignore_cleared);
        r.run = 1;
        r.failed_tries.clear();
        r.earlier_runs_time = {};
        r.noticed = false;
        if (first_test_) {
            first_test_ = false;
            r.run += settings_.first_test_earlier_tries;
        }
        return r.desc;
    }

    // Whether the test of a handed-over try runs again: a failed try with
    // retries left, kept for the report, or a passed run with runs to go. A
    // test that does not run again gets what its record carries of the others.
    Again runs_again(Completion& done) {
        Running& r = running_[done.slot];
        settle(done);
        if (done.test.result.status == TestStatus::ignored)
            return Again::no;
        const bool failed = done.test.result.counts_as_failed();
        if (settings_.repeats > 1) {
            if (!failed && r.run < settings_.repeats) {
                r.earlier_runs_time += done.test.measured_time;
                ++r.run;
                return Again::repeat;
            }
            done.test.measured_time += r.earlier_runs_time;
            if (failed)
                add_run_line(done.test, r.run, settings_.repeats);
            return Again::no;
        }
        if (failed && r.run <= settings_.retries) {
            // The note on backtraces belongs with a failure that gets reported:
            // one that a try printed is due again.
            if (done.test.output.ends_with(BACKTRACE_NOTE))
                set_backtrace_note_due(true);
            r.failed_tries.push_back(FailedTry{std::move(done.test.result),
                                               std::move(done.test.output), done.test.measured_time,
                                               std::move(done.test.raised)});
            ++r.run;
            return Again::retry;
        }
        done.test.earlier_tries = std::move(r.failed_tries);
        r.failed_tries.clear();
        return Again::no;
    }

    IoStatus send_failed_try(std::size_t slot) {
        const Running& r = running_[slot];
        return events_.test_failed_try(r.desc, r.failed_tries.back());
    }

    // A test that failed after its exit actions failed is reported failed.
    static void settle(Completion& done) {
        if (done.exit_actions_failed && done.test.result.status == TestStatus::ok) {
            done.test.result = TestResult::failed_with_message("panicked after reporting success");
        }
        done.exit_actions_failed = false;
    }

    // "failed on run K of N" follows the failure text: in the runner's own
    // message when the failure is one, else at the end of the output (and of
    // the failure's own text, which the CI document shows apart).
    static void add_run_line(CompletedTest& test, std::uint32_t run, std::uint32_t runs) {
        const std::string line =
            "failed on run " + std::to_string(run) + " of " + std::to_string(runs);
        if (test.result.status == TestStatus::failed_with_message) {
            test.result.message += '\n';
            test.result.message += line;
            return;
        }
        test.output += line;
        test.output += '\n';
        if (test.raised) {
            test.raised->text += line;
            test.raised->text += '\n';
        }
    }

    // Starts the test whose descriptor take_slot put in the slot: ignored at
    // once, or on a new thread (made on start_cpu, when known). When the
    // system gives no thread, what follows is left to complete_launch, once
    // the test's start has been sent.
    Launch launch(std::size_t slot, const TestDescriptor& test, int start_cpu = -1) {
        Running& r = running_[slot];
        r.active = true;
        r.on_thread = false;
        r.deadline.reset();
        if (!settings_.run_tests || test.ignore) {
            queue_->push({slot, CompletedTest{test,
                                              TestResult::ignored(
                                                  std::optional<std::string>(test.ignore_message)),
                                              std::nullopt,
                                              {}}});
            return Launch::done;
        }
        if (settings_.workers > 1 && !r.noticed)
            r.deadline = Clock::now() + settings_.timeout_notice;
        auto job = std::make_unique<TestJob>(TestJob{test, settings_.body, slot, queue_});
        if (start_cpu >= 0 && have_run_cpus_) {
            job->start_cpu = start_cpu;
            job->run_cpus = run_cpus_;
        }
        const SpawnOutcome outcome = spawn_test_thread(job, settings_.stack_size);
        if (const auto* started = std::get_if<ThreadStarted>(&outcome)) {
            r.on_thread = true;
            r.thread = started->thread;
            return Launch::done;
        }
        if (std::holds_alternative<ThreadWouldBlock>(outcome)) {
            waiting_job_ = std::move(job);
            return Launch::on_main_thread;
        }
        refused_code_ = std::get<ThreadRefused>(outcome).code;
        return Launch::refused;
    }

    // Runs a job that found no thread on this thread (out of threads for now),
    // or stops the runner (a thread refused for another reason).
    void complete_launch(Launch launched) {
        if (launched == Launch::on_main_thread) {
            const std::unique_ptr<TestJob> job = std::move(waiting_job_);
            run_job_here(*job);
        } else if (launched == Launch::refused) {
            fail("failed to spawn thread to run test: " + IoError{refused_code_}.describe());
        }
    }

    // Frees the slot of a handed-over test; gives its thread, still to be
    // joined, when it had one.
    std::optional<pthread_t> release_slot(std::size_t slot) {
        Running& r = running_[slot];
        r.active = false;
        r.deadline.reset();
        if (!r.on_thread)
            return std::nullopt;
        r.on_thread = false;
        return r.thread;
    }

    // Of a settled completion (runs_again has seen it).
    static bool counts_as_failed(const Completion& done) {
        return done.test.result.counts_as_failed();
    }

    // Sends the result of a handed-over test.
    IoStatus report(Completion done) { return events_.test_result(std::move(done.test)); }

    // Joins the threads of handed-over tests that have ended, and waits for
    // the oldest ones until at most `keep` are left. A thread hands its record
    // over just before it ends, so the wait is short, and it leaves no more
    // stacks unreturned than there are slots.
    void join_ended(std::size_t keep) {
        std::erase_if(ended_, [](pthread_t thread) { return try_join_test_thread(thread); });
        while (ended_.size() > keep) {
            join_test_thread(ended_.front());
            ended_.erase(ended_.begin());
        }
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
    // Threads of handed-over tests, not joined yet (parallel mode).
    std::vector<pthread_t> ended_;
    // A job that found no thread to spare, to run on this thread.
    std::unique_ptr<TestJob> waiting_job_;
    int refused_code_ = 0;  // errno value of the last thread refused
    cpu_set_t run_cpus_{};  // when have_run_cpus_
    bool have_run_cpus_ = false;
    bool left_running_ = false;
    // The next test to take a slot is the run's first.
    bool first_test_ = true;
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
