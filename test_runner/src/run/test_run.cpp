// Running the selected tests and sending their run events.
#include "run/test_run.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exec/thread_identity.hpp"
#include "run/one_cpu_set.hpp"
#include "run/selection.hpp"
#include "run/shared_fixture_run.hpp"
#include "run/test_thread.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

using Clock = std::chrono::steady_clock;

// Threads of handed-over tests left unjoined per slot before the runner waits
// for the oldest (Runner::join_ended).
constexpr std::size_t ENDED_KEPT_PER_SLOT = 4;

// A test that has been started and not yet handed over.
struct Running {
    bool active = false;
    bool on_thread = false;
    pthread_t thread{};
    std::optional<Clock::time_point> deadline;
    TestDescriptor desc;
    TestTries tries;
    // A try that ended an earlier worker process, to settle before anything runs.
    std::optional<CompletedTest> ended_try;
    // The job of the slot's last try: kept here until the slot's next try (or
    // the run's end), since its thread hands its record over and only then ends.
    std::unique_ptr<TestJob> job;
};

// How the start of a try went.
enum class Launch {
    queued,          // its record is in the queue already (ignored, or an ended try)
    on_thread,       // on a thread of its own
    on_main_thread,  // no thread to spare: the job waits to run on this thread
    refused,         // the system refused a thread for another reason
};

class Runner {
public:
    // No more slots than tests: a thread count far above the number of tests
    // (--test-threads 1000000) must not cost memory.
    Runner(const RunSettings& settings, RunEvents& events, std::size_t test_count)
        : settings_(settings),
          events_(events),
          running_(
              std::clamp<std::size_t>(test_count, 1, std::max<std::size_t>(settings.threads, 1))),
          queue_(std::make_shared<CompletionQueue>(running_.size())) {
        // The processors a test thread would get from this thread: those that
        // a thread made on one chosen processor takes back.
        have_run_cpus_ = pthread_getaffinity_np(pthread_self(), sizeof run_cpus_, &run_cpus_) == 0;
    }

    IoStatus run(std::span<PlannedTest> plan, RunEnd* end) {
        shared_.begin(plan, settings_.body.capture);
        // Shared fixtures are set up and torn down on this thread: whatever
        // threads they make must get the run's processors, so a run with any
        // leaves this thread where the system puts it.
        places_runner_ = settings_.threads > 1 && have_run_cpus_ && !shared_.has_fixtures();
        if (places_runner_) {
            queue_->place_runner(gettid());
            if (plan.size() <= settings_.threads)
                keep_runner_in_place();
        }
        IoStatus status = settings_.threads <= 1 ? run_serial(plan) : run_parallel(plan);
        stop_placing_runner();
        detach_running();
        join_ended(0);
        shared_.finish(left_running_);
        end->stopped = stopped_;
        end->left_running = left_running_;
        return status;
    }

private:
    // One test at a time: its start is sent before it runs, and its thread has
    // ended (thread_local objects destroyed, whatever they print written)
    // before its result is sent and the next test starts.
    IoStatus run_serial(std::span<PlannedTest> plan) {
        for (PlannedTest& planned : plan) {
            take_slot(0, planned);
            TEST_RUNNER_TRY(send_start(0));
            Completion done;
            while (true) {
                TEST_RUNNER_TRY(start_try(0));
                TEST_RUNNER_TRY(events_.about_to_wait());
                // The thread hands its record over just before it ends: waiting
                // for its end alone wakes this thread once a test, not twice,
                // and a wake that comes with the end finds the test's processor
                // free (woken earlier, this thread would move to the other one
                // and take its data along, every test).
                if (const std::optional<pthread_t> thread = release_slot(0))
                    join_test_thread(*thread);
                done = queue_->pop();
                const Again again = runs_again(done);
                if (again == Again::no)
                    break;
                if (again == Again::retry)
                    TEST_RUNNER_TRY(send_failed_try(done.slot));
            }
            shared_.settled(done.test);
            const bool failed = done.test.result.counts_as_failed();
            TEST_RUNNER_TRY(report(std::move(done)));
            if (failed && settings_.fail_fast) {
                stopped_ = true;
                break;
            }
        }
        return {};
    }

    // Results are sent as tests end. When a test ends, the next one takes its
    // slot at once and only then is the ended test reported: the report's
    // writes and the wake of whoever reads them overlap the new test instead of
    // holding up its start. The new test's start is sent after that result, so
    // the events keep their order (and never show more tests in flight than
    // there are threads), though the test may already be running.
    //
    // After a test that kept its processor busy, the new thread is made on the
    // processor where that test handed its record over. That processor is about
    // to fall idle, but while the ended thread winds down it still looks busy,
    // and a thread placed by the system would land beside the other running
    // test, with one processor idle until the system moves it: for tests of a
    // few milliseconds, a third of the run; for tests of a tenth of one, the
    // system seldom moves either, and the run takes twice as long as its work
    // on two cores (PLACED_AFTER says what counts as busy). Such a test also
    // moves this thread there as it hands its record over
    // (CompletionQueue::place_runner): woken on a processor that is falling
    // idle, this thread neither waits for the other running test to give way
    // nor holds it up, and the new thread starts as soon as this thread waits
    // again. This thread stays on that one processor until the next such test
    // moves it; a thread it makes in the meantime takes the run's processors
    // back before its test starts. After a short test the system's placement
    // is left alone: the move to a chosen processor and back (two system calls
    // and a migration for every test) would cost short tests more than any
    // wait it spares. The ended thread is joined later, off this path.
    IoStatus run_parallel(std::span<PlannedTest> plan) {
        std::size_t next = 0;
        std::size_t running = 0;
        while (next < plan.size() && running < settings_.threads) {
            const std::size_t slot = free_slot();
            take_slot(slot, plan[next++]);
            TEST_RUNNER_TRY(send_start(slot));
            TEST_RUNNER_TRY(start_try(slot));
            ++running;
        }
        while (running > 0) {
            std::optional<Completion> done;
            while (!done) {
                TEST_RUNNER_TRY(events_.about_to_wait());
                const auto deadline = earliest_deadline();
                if (deadline) {
                    done = queue_->pop_until(*deadline);
                } else {
                    done = queue_->pop();
                }
                if (!done)
                    TEST_RUNNER_TRY(send_notices());
            }
            const std::size_t slot = done->slot;
            const int start_cpu = done->test.measured_time >= PLACED_AFTER ? done->cpu : -1;
            if (const std::optional<pthread_t> thread = release_slot(slot))
                ended_.push_back(*thread);
            if (const Again again = runs_again(*done); again != Again::no) {
                // The same test again in its slot, on a new thread: no result
                // to report yet.
                if (again == Again::retry)
                    TEST_RUNNER_TRY(send_failed_try(slot));
                TEST_RUNNER_TRY(start_try(slot, start_cpu));
                join_ended(ENDED_KEPT_PER_SLOT * running_.size());
                continue;
            }
            --running;
            shared_.settled(done->test);
            const bool stops = settings_.fail_fast && done->test.result.counts_as_failed();
            std::optional<Launch> started;
            if (!stops && next < plan.size()) {
                take_slot(slot, plan[next++]);
                TEST_RUNNER_TRY(launch(slot, &started.emplace(), start_cpu));
                ++running;
            }
            TEST_RUNNER_TRY(report(std::move(*done)));
            // Tests still running are neither waited for nor reported.
            if (stops) {
                stopped_ = true;
                return {};
            }
            if (started) {
                TEST_RUNNER_TRY(send_start(slot));
                complete_launch(*started);
            }
            join_ended(ENDED_KEPT_PER_SLOT * running_.size());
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

    IoStatus send_notices() {
        const auto now = Clock::now();
        for (Running& r : running_) {
            if (r.active && r.deadline && *r.deadline <= now) {
                r.deadline.reset();
                r.tries.noticed = true;
                TEST_RUNNER_TRY(events_.test_timeout(r.desc));
            }
        }
        return {};
    }

    // The slot takes the next planned test: its own copy of the descriptor,
    // as the run sees it, and what an earlier worker left of it.
    void take_slot(std::size_t slot, PlannedTest& planned) {
        Running& r = running_[slot];
        r.desc = as_selected(*planned.test, settings_.ignore_cleared);
        r.tries = TestTries{};
        r.ended_try.reset();
        if (planned.carried) {
            r.tries = std::move(planned.carried->tries);
            r.ended_try = std::move(planned.carried->ended_try);
            if (r.ended_try)
                r.ended_try->desc = r.desc;
        }
    }

    // The test's start, unless an earlier worker sent it.
    IoStatus send_start(std::size_t slot) {
        Running& r = running_[slot];
        if (r.tries.started)
            return {};
        r.tries.started = true;
        return events_.test_start(r.desc);
    }

    // The next try of the slot's test, start to finish of its launch.
    IoStatus start_try(std::size_t slot, int start_cpu = -1) {
        Launch launched{};
        TEST_RUNNER_TRY(launch(slot, &launched, start_cpu));
        complete_launch(launched);
        return {};
    }

    // Whether the test of a handed-over try runs again, by the one policy of
    // tries; a test that does not run again gets its record settled.
    Again runs_again(Completion& done) {
        Running& r = running_[done.slot];
        const bool exit_actions_failed = done.exit_actions_failed;
        done.exit_actions_failed = false;
        return after_try(settings_.tries, r.tries, done.test, exit_actions_failed);
    }

    IoStatus send_failed_try(std::size_t slot) {
        const Running& r = running_[slot];
        return events_.test_failed_try(r.desc, r.tries.failed.back());
    }

    // Starts the next try of the slot's test: a try that ended an earlier
    // worker, or an ignored test, goes to the queue at once; else the try's
    // start is sent and it gets a new thread (made on start_cpu, when known).
    // When the system gives no thread, what follows is left to
    // complete_launch, once the test's start has been sent.
    IoStatus launch(std::size_t slot, Launch* launched, int start_cpu = -1) {
        Running& r = running_[slot];
        r.active = true;
        r.on_thread = false;
        r.deadline.reset();
        *launched = Launch::queued;
        if (r.ended_try) {
            queue_->push({slot, std::move(*r.ended_try), false, -1});
            r.ended_try.reset();
            return {};
        }
        const TestDescriptor& test = r.desc;
        if (!settings_.run_tests || test.ignore) {
            std::optional<std::string> reason;
            if (test.ignore_message)
                reason.emplace(*test.ignore_message);
            queue_->push({slot, CompletedTest{test, TestResult::ignored(std::move(reason))}});
            return {};
        }
        shared_.before_try(test);
        // Before the thread is made: a watch from another process times the
        // try from here, and the thread takes the identifier given.
        TEST_RUNNER_TRY(events_.test_try_start(
            test, TryStart{r.tries.run, r.tries.earlier_runs_time, peek_next_thread_id()}));
        if (settings_.threads > 1 && !r.tries.noticed)
            r.deadline = Clock::now() + settings_.timeout_notice;
        r.job = std::make_unique<TestJob>(test, settings_.body, slot, queue_,
                                          std::make_shared<FailedChecks>(test.name));
        TestJob& job = *r.job;
        job.places_runner = places_runner_;
        job.run_cpus = run_cpus_;
        if (start_cpu >= 0 && have_run_cpus_) {
            job.start_cpus = one_cpu_set(start_cpu);
        } else if (runner_kept_) {
            // The first thread made starts beside this thread, the others anywhere.
            if (made_beside_runner_)
                job.start_cpus = run_cpus_;
            made_beside_runner_ = true;
        }
        const SpawnOutcome outcome = spawn_test_thread(job, settings_.stack_size);
        if (const auto* started = std::get_if<ThreadStarted>(&outcome)) {
            r.on_thread = true;
            r.thread = started->thread;
            *launched = Launch::on_thread;
        } else if (std::holds_alternative<ThreadWouldBlock>(outcome)) {
            waiting_job_ = &job;
            *launched = Launch::on_main_thread;
        } else {
            refused_code_ = std::get<ThreadRefused>(outcome).code;
            *launched = Launch::refused;
        }
        return {};
    }

    // Runs a job that found no thread on this thread (out of threads for now),
    // or stops the runner (a thread refused for another reason).
    void complete_launch(Launch launched) {
        if (launched == Launch::on_main_thread) {
            // The test runs here: what it makes gets the run's processors.
            stop_placing_runner();
            TestJob* const job = std::exchange(waiting_job_, nullptr);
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

    // When every test of the run starts at once, no later test gains from a
    // spread, and the run is over in a few of the system's wakes: this thread
    // keeps to the processor it is on, and the first test's thread is made
    // there, to start the moment this thread waits. Each result then wakes
    // this thread where it waits, not on the idle processor that the system
    // would pick and first have to wake (on a virtual machine, up to a
    // quarter of a millisecond); the other tests get the run's processors at
    // once. A test that keeps its processor busy still moves this thread.
    void keep_runner_in_place() {
        const std::optional<cpu_set_t> here = one_cpu_set(sched_getcpu());
        if (!here)
            return;
        // Marked first: the threads made from here on must know.
        queue_->runner_kept_in_place();
        runner_kept_ = pthread_setaffinity_np(pthread_self(), sizeof *here, &*here) == 0;
    }

    // No test moves this thread any more; it gets the run's processors back
    // if one did.
    void stop_placing_runner() {
        if (!places_runner_)
            return;
        places_runner_ = false;
        queue_->place_runner(0);
        if (queue_->runner_placed())
            (void)pthread_setaffinity_np(pthread_self(), sizeof run_cpus_, &run_cpus_);
    }

    // Sends the result of a handed-over test.
    IoStatus report(Completion done) { return events_.test_result(std::move(done.test)); }

    // Joins the threads of handed-over tests that have ended, and waits for
    // the oldest ones until at most `keep` are left. A thread hands its record
    // over just before it ends, yet what is left of its end may wait long: the
    // runner's wake preempts it, and the new test made on its processor runs
    // first. Waiting for it then would hold this thread until that test ends,
    // and leave the other processor idle as long once its own test ends (a
    // whole test's time, every few tests of a few milliseconds); so a few
    // ended threads per slot are left for a later look.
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
                // Its thread goes on using its job, past the run's end.
                let_go_of_job(std::move(r.job));
            }
            r.active = false;
        }
    }

    const RunSettings& settings_;
    RunEvents& events_;
    SharedFixtureRun shared_;
    std::vector<Running> running_;
    std::shared_ptr<CompletionQueue> queue_;
    // Threads of handed-over tests, not joined yet (parallel mode).
    std::vector<pthread_t> ended_;
    // A job that found no thread to spare, to run on this thread.
    TestJob* waiting_job_ = nullptr;
    int refused_code_ = 0;  // errno value of the last thread refused
    cpu_set_t run_cpus_{};  // when have_run_cpus_
    bool have_run_cpus_ = false;
    // Tests that kept their processor busy move this thread to where they
    // end (parallel mode, no shared fixtures, until the run ends).
    bool places_runner_ = false;
    // This thread keeps to its processor (keep_runner_in_place); and a test's
    // thread has been made beside it.
    bool runner_kept_ = false;
    bool made_beside_runner_ = false;
    bool left_running_ = false;
    bool stopped_ = false;
};

}  // namespace

IoStatus run_tests(std::span<PlannedTest> plan, const RunSettings& settings, RunEvents& events,
                   RunEnd* end) {
    Runner runner(settings, events, plan.size());
    return runner.run(plan, end);
}

IoStatus run_tests(std::span<const TestDescriptor* const> tests, const RunSettings& settings,
                   RunEvents& events, RunEnd* end) {
    std::vector<PlannedTest> plan(tests.size());
    for (std::size_t i = 0; i < tests.size(); ++i)
        plan[i].test = tests[i];
    return run_tests(plan, settings, events, end);
}

}  // namespace test_runner
