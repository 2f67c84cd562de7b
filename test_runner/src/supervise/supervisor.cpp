// The supervising side of a supervised run.
#include "supervise/supervisor.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>

#include "core/lasting_text.hpp"
#include "core/sinks.hpp"
#include "run/selection.hpp"
#include "supervise/ending_text.hpp"
#include "supervise/frame.hpp"
#include "supervise/run_ledger.hpp"
#include "supervise/worker_process.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

using Clock = std::chrono::steady_clock;

// How long a worker has to report a test past its time limit, and how long it
// then has between SIGTERM and SIGKILL.
constexpr auto HANG_REPORT_WAIT = std::chrono::seconds(5);
constexpr auto TERMINATE_GRACE = std::chrono::seconds(1);
// How often the end of a worker is looked for where the system gives no
// process descriptor to wait on.
constexpr auto EXIT_POLL = std::chrono::milliseconds(50);
// How long frames may gather between two reads of a parallel run's worker,
// unless the last read brought this much.
constexpr auto LINGER = std::chrono::milliseconds(1);
constexpr std::size_t LINGER_BELOW = 16384;

// The texts of a test in flight, as its frames bring them.
struct TestTexts {
    std::string output;
    std::string message;
    std::string crash_output;
    std::string hang_output;
    std::string hang_backtrace;
    std::string ignore_message;
    std::string raised_message;
    std::string raised_text;

    std::string& part(TextPart part) {
        switch (part) {
            case TextPart::output:
                return output;
            case TextPart::message:
                return message;
            case TextPart::crash_output:
                return crash_output;
            case TextPart::hang_output:
                return hang_output;
            case TextPart::hang_backtrace:
                break;
            case TextPart::ignore_message:
                return ignore_message;
            case TextPart::raised_message:
                return raised_message;
            case TextPart::raised_text:
                return raised_text;
        }
        return hang_backtrace;
    }
};

// The first frame of a worker that names how the process ends.
struct Ending {
    FrameKind kind = FrameKind::crashed;
    std::uint32_t test = NO_TEST;
    std::optional<std::uint32_t> value;  // the signal, or the status of exit()
};

void error_line(const std::string& text) {
    (void)write_all(STDERR_FILENO, "error: " + text + "\n");
}

class Supervisor {
public:
    Supervisor(std::span<const TestDescriptor* const> selected,
               std::span<const TestDescriptor> program_tests, const RunSettings& settings,
               const SupervisorOptions& options, RunEvents& events)
        : program_tests_(program_tests),
          settings_(settings),
          options_(options),
          events_(events),
          ledger_(indexes_of(selected, program_tests),
                  static_cast<std::uint32_t>(std::min<std::size_t>(settings.workers, 0xffffffffU))),
          names_hash_(names_hash(program_tests)) {}

    IoResult<SupervisedRun> run() {
        while (!run_.stopped && !fail_fast_stop_) {
            const std::optional<LedgerPlan> plan = ledger_.next_plan();
            if (!plan)
                break;
            TEST_RUNNER_TRY(supervise_worker(*plan));
        }
        return run_;
    }

private:
    static std::vector<std::uint32_t> indexes_of(std::span<const TestDescriptor* const> selected,
                                                 std::span<const TestDescriptor> program_tests) {
        std::vector<std::uint32_t> order;
        order.reserve(selected.size());
        for (const TestDescriptor* test : selected)
            order.push_back(static_cast<std::uint32_t>(test - program_tests.data()));
        return order;
    }

    TestDescriptor desc(std::uint32_t test) const {
        return as_selected(program_tests_[test], settings_.ignore_cleared);
    }

    // --- one worker, from its start to its end ----------------------------

    IoStatus supervise_worker(const LedgerPlan& plan) {
        plan_ = &plan;
        // A test that the last worker ran again from its start (it ran beside
        // a crash) starts its tries afresh; only the retried culprit, first
        // in this plan, keeps its own.
        std::erase_if(failed_tries_,
                      [this](const auto& entry) { return !retried_ || entry.first != *retried_; });
        first_test_earlier_tries_ = 0;
        if (retried_ && !plan.tests.empty() && plan.tests.front() == *retried_)
            first_test_earlier_tries_ = static_cast<std::uint32_t>(failed_tries_[*retried_].size());
        retried_.reset();
        reader_ = FrameReader();
        texts_.clear();
        started_at_.clear();
        ending_.reset();
        ending_note_due_ = true;
        hung_.reset();
        hang_reported_ = false;
        done_ = false;
        worker_failed_ = false;
        events_open_ = true;
        int error = 0;
        worker_ = WorkerProcess::start(options_.args, &error);
        if (!worker_)
            fail("failed to start a worker process: " + IoError{error}.describe());

        IoStatus status = watch_worker();
        if (!status || run_.stopped) {
            worker_.reset();  // killed and reaped
            return status;
        }
        const int wait_status = worker_->wait();
        status = read_events(true);
        worker_.reset();
        if (!status)
            return status;
        return conclude(wait_status);
    }

    // Reads frames and keeps the time until the worker has ended.
    IoStatus watch_worker() {
        enum class Phase { running, reporting_hang, terminating };
        Phase phase = Phase::running;
        Clock::time_point phase_deadline{};
        while (true) {
            std::optional<Clock::time_point> deadline;
            if (phase != Phase::running) {
                deadline = phase_deadline;
            } else if (options_.time_limit) {
                deadline = earliest_limit();
            }
            int timeout_ms = -1;
            const auto now = Clock::now();
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
                timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
            }
            if (worker_->exit_fd() < 0 && (timeout_ms < 0 || timeout_ms > EXIT_POLL.count())) {
                timeout_ms = static_cast<int>(EXIT_POLL.count());
            }
            pollfd fds[2] = {{events_open_ ? worker_->events_fd() : -1, POLLIN, 0},
                             {worker_->exit_fd(), POLLIN, 0}};
            const int ready = ::poll(fds, 2, timeout_ms);
            if (ready < 0 && errno != EINTR)
                fail("failed to wait for the worker process: " + IoError{errno}.describe());
            if (ready > 0 && fds[0].revents != 0) {
                std::size_t bytes = 0;
                TEST_RUNNER_TRY(read_events(false, &bytes));
                // Frames come in bursts of small ones while tests run: a moment's
                // pause lets the next ones gather, so that one wake-up of this
                // process reads many, and a worker's write seldom has a reader to
                // wake. Not after much output (a pause would slow the worker, which
                // waits on a full pipe), nor while a worker waits for the go-on of
                // each start.
                if (settings_.workers > 1 && bytes < LINGER_BELOW)
                    std::this_thread::sleep_for(LINGER);
            }
            if (run_.stopped || (ready > 0 && fds[1].revents != 0) ||
                (worker_->exit_fd() < 0 && worker_->ended())) {
                return {};
            }

            const auto later = Clock::now();
            if (phase == Phase::running && options_.time_limit) {
                if (const std::optional<std::uint32_t> late = past_limit(later)) {
                    hung_ = late;
                    hang_reported_ = false;
                    (void)worker_->send(encode_command(CommandKind::report_hung, *late));
                    phase = Phase::reporting_hang;
                    phase_deadline = later + HANG_REPORT_WAIT;
                }
            } else if (phase == Phase::reporting_hang) {
                if (!hung_) {
                    phase = Phase::running;  // it finished while it was being asked
                } else if (hang_reported_ || later >= phase_deadline) {
                    worker_->signal_group(SIGTERM);
                    phase = Phase::terminating;
                    phase_deadline = later + TERMINATE_GRACE;
                }
            } else if (phase == Phase::terminating && later >= phase_deadline) {
                worker_->signal_group(SIGKILL);
                phase_deadline = later + std::chrono::hours(1);
            }
        }
    }

    std::optional<Clock::time_point> earliest_limit() const {
        std::optional<Clock::time_point> earliest;
        for (const std::uint32_t test : ledger_.in_flight()) {
            const auto it = started_at_.find(test);
            if (it == started_at_.end())
                continue;
            const auto limit = it->second + options_.time_limit->duration;
            if (!earliest || limit < *earliest)
                earliest = limit;
        }
        return earliest;
    }

    std::optional<std::uint32_t> past_limit(Clock::time_point now) const {
        for (const std::uint32_t test : ledger_.in_flight()) {
            const auto it = started_at_.find(test);
            if (it != started_at_.end() && now - it->second >= options_.time_limit->duration)
                return test;
        }
        return std::nullopt;
    }

    // Reads what the pipe holds and handles its frames: all of it to the end
    // (the worker has ended), or else until a read leaves nothing behind, which
    // spares the read that would only say so.
    IoStatus read_events(bool to_the_end = false, std::size_t* bytes = nullptr) {
        char buffer[65536];
        while (events_open_) {
            const ssize_t got = ::read(worker_->events_fd(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;  // EAGAIN: nothing more for now
            if (got == 0) {
                events_open_ = false;
                break;
            }
            reader_.feed({buffer, static_cast<std::size_t>(got)});
            if (bytes != nullptr)
                *bytes += static_cast<std::size_t>(got);
            while (const std::optional<Frame> frame = reader_.next())
                TEST_RUNNER_TRY(on_frame(*frame));
            if (!to_the_end && static_cast<std::size_t>(got) < sizeof buffer)
                break;
        }
        return {};
    }

    IoStatus on_frame(const Frame& frame) {
        switch (frame.kind) {
            case FrameKind::hello:
                return on_hello(frame);
            case FrameKind::started:
                return on_started(frame);
            case FrameKind::notice:
                if (frame.test < program_tests_.size() && !noticed(frame.test)) {
                    noticed_.push_back(frame.test);
                    return events_.test_timeout(desc(frame.test));
                }
                return {};
            case FrameKind::text:
                if (frame.part <= static_cast<std::uint8_t>(TextPart::raised_text)) {
                    texts_[frame.test]
                        .part(static_cast<TextPart>(frame.part))
                        .append(frame.payload);
                }
                return {};
            case FrameKind::result:
                return on_result(frame);
            case FrameKind::failed_try:
                on_failed_try(frame);
                return {};
            case FrameKind::crashed:
            case FrameKind::exited:
                if (const auto payload = decode_ending(frame.payload); payload && !ending_) {
                    ending_ = Ending{frame.kind, frame.test, payload->value};
                    ending_note_due_ = payload->note_due;
                }
                return {};
            case FrameKind::hang_report_done:
                if (const auto payload = decode_ending(frame.payload);
                    payload && hung_ && *hung_ == frame.test) {
                    hang_reported_ = true;
                    ending_note_due_ = payload->note_due;
                }
                return {};
            case FrameKind::runner_failed:
                worker_failed_ = true;
                return {};
            case FrameKind::done:
                done_ = true;
                return {};
        }
        return {};
    }

    bool noticed(std::uint32_t test) const {
        return std::find(noticed_.begin(), noticed_.end(), test) != noticed_.end();
    }

    IoStatus on_hello(const Frame& frame) {
        if (frame.payload.size() != 8 || get_u64(frame.payload.data()) != names_hash_) {
            error_line(
                "the worker process does not have this program's tests (was the program "
                "replaced during the run?)");
            run_.stopped = true;
            return {};
        }
        WorkerPlan plan;
        plan.names_hash = names_hash_;
        plan.workers = plan_->workers;
        // The first worker numbers its threads as an unsupervised run does.
        plan.first_thread_id = next_thread_id_;
        plan.note_due = note_due_;
        plan.confirm_starts = settings_.workers <= 1;
        plan.first_test_earlier_tries = first_test_earlier_tries_;
        plan.tests = plan_->tests;
        (void)worker_->send(encode_plan(plan));
        return {};
    }

    IoStatus on_started(const Frame& frame) {
        const std::uint32_t test = frame.test;
        if (test >= program_tests_.size())
            return {};
        if (frame.payload.size() == 8)
            next_thread_id_ = std::max(next_thread_id_, get_u64(frame.payload.data()) + 1);
        started_at_[test] = Clock::now();
        if (ledger_.started(test))
            TEST_RUNNER_TRY(events_.test_start(desc(test)));
        if (settings_.workers <= 1)
            (void)worker_->send(encode_command(CommandKind::go_on, test));
        return {};
    }

    // A try that failed in the worker, which runs the test again.
    void on_failed_try(const Frame& frame) {
        const std::uint32_t test = frame.test;
        const std::optional<ResultPayload> payload = decode_result(frame.payload);
        if (test >= program_tests_.size() || !payload)
            return;
        TestTexts texts = std::move(texts_[test]);
        texts_.erase(test);
        FailedTry failed;
        failed.result.status = static_cast<TestStatus>(payload->status);
        failed.result.message = std::move(texts.message);
        failed.output = std::move(texts.output);
        failed.measured_time = Duration(payload->measured_time_ns);
        if (payload->has_raised) {
            failed.raised =
                RaisedFailure{std::move(texts.raised_message), std::move(texts.raised_text),
                              static_cast<std::size_t>(payload->raised_output_at)};
        }
        failed_tries_[test].push_back(std::move(failed));
    }

    IoStatus on_result(const Frame& frame) {
        const std::uint32_t test = frame.test;
        const std::optional<ResultPayload> payload = decode_result(frame.payload);
        if (test >= program_tests_.size() || !payload)
            return {};
        TestTexts texts = std::move(texts_[test]);
        texts_.erase(test);
        CompletedTest done;
        done.desc = desc(test);
        done.result.status = static_cast<TestStatus>(payload->status);
        done.result.message = std::move(texts.message);
        if (payload->has_exec_time)
            done.exec_time = Duration(payload->exec_time_ns);
        done.measured_time = Duration(payload->measured_time_ns);
        if (done.result.status == TestStatus::ignored) {
            done.desc.ignore = payload->ignore;
            if (payload->has_ignore_message)
                done.result.ignore_message = std::move(texts.ignore_message);
        }
        if (payload->has_raised) {
            done.raised =
                RaisedFailure{std::move(texts.raised_message), std::move(texts.raised_text),
                              static_cast<std::size_t>(payload->raised_output_at)};
        }
        done.output = std::move(texts.output);
        note_due_ = note_due_ && payload->note_due;
        if (hung_ && *hung_ == test)
            hung_.reset();  // it finished while it was being asked for its report
        return finish(test, std::move(done));
    }

    // Reports the test's result; with --fail-fast a failure stops the run.
    IoStatus finish(std::uint32_t test, CompletedTest done) {
        if (const auto it = failed_tries_.find(test); it != failed_tries_.end()) {
            done.earlier_tries = std::move(it->second);
            failed_tries_.erase(it);
        }
        ledger_.finished(test);
        started_at_.erase(test);
        if (done.result.counts_as_failed() && settings_.fail_fast)
            fail_fast_stop_ = true;
        return events_.test_result(std::move(done));
    }

    // The worker has ended and its last frames are read: what it means for
    // the tests it had.
    IoStatus conclude(int wait_status) {
        if (run_.stopped)
            return {};
        if (worker_failed_) {
            run_.stopped = true;
            return {};
        }
        if (done_) {
            ledger_.worker_done();
            if (unexplained_) {
                error_line("the worker process ended (" + how_it_ended(unexplained_->wait_status) +
                           ") while " + std::to_string(unexplained_->tests) +
                           " tests ran, and none of them ended it when run again alone");
                unexplained_.reset();
                run_.troubled = true;
            }
            if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
                error_line("the worker process ended (" + how_it_ended(wait_status) +
                           ") after its last test");
                run_.troubled = true;
            }
            return {};
        }
        const bool named_by_frame = ending_ && ending_->test != NO_TEST;
        std::optional<std::uint32_t> named;
        if (named_by_frame) {
            named = ending_->test;
        } else if (hung_) {
            named = hung_;
        }
        const std::size_t in_flight = ledger_.in_flight().size();
        const WorkerEnd end = ledger_.worker_ended(named);
        if (end.culprit) {
            const std::uint32_t culprit = *end.culprit;
            TestTexts texts = std::move(texts_[culprit]);
            CompletedTest done;
            done.desc = desc(culprit);
            done.result = TestResult::failed();
            if (settings_.body.time_options) {
                const auto it = started_at_.find(culprit);
                done.exec_time = std::chrono::duration_cast<Duration>(
                    it == started_at_.end() ? Clock::duration() : Clock::now() - it->second);
            }
            if (const auto it = started_at_.find(culprit); it != started_at_.end())
                done.measured_time =
                    std::chrono::duration_cast<Duration>(Clock::now() - it->second);
            std::string printed;
            std::string line;
            std::string after;
            if (!named_by_frame && hung_ && *hung_ == culprit) {
                printed = std::move(texts.hang_output);
                line = timed_out_line(options_.time_limit->text);
                after = std::move(texts.hang_backtrace);
            } else if (named_by_frame && ending_->test == culprit) {
                printed = std::move(texts.crash_output);
                line = ending_line(*ending_, wait_status);
            } else {
                printed = std::move(texts.crash_output);
                line = ended_line(wait_status);
            }
            done.output = with_ending(std::move(printed), line, after);
            // The ending line is the failure the documents show.
            const std::size_t output_at = done.output.size() - line.size() - after.size();
            std::string message = line;
            if (message.ends_with('\n'))
                message.pop_back();
            done.raised = RaisedFailure{std::move(message), line + after, output_at};
            unexplained_.reset();
            note_due_ = note_due_ && ending_note_due_;
            std::vector<FailedTry>& failed = failed_tries_[culprit];
            if (failed.size() < settings_.retries) {
                // A try that ended its worker is retried as any failed try,
                // first thing in the next worker.
                failed.push_back(FailedTry{std::move(done.result), std::move(done.output),
                                           done.measured_time, std::move(done.raised)});
                ledger_.run_again(culprit);
                retried_ = culprit;
            } else {
                TEST_RUNNER_TRY(finish(culprit, std::move(done)));
            }
        }
        if (end.finished_culprit) {
            error_line("the test " + std::string(program_tests_[*end.finished_culprit].name) +
                       " ended the worker process (" + how_it_ended(wait_status) +
                       ") after its result; the tests beside it run again");
            run_.troubled = true;
        }
        if (end.suspects)
            unexplained_ = Unexplained{wait_status, in_flight};
        if (end.stuck) {
            error_line("the worker process ended (" + how_it_ended(wait_status) +
                       ") before it started a test");
            run_.stopped = true;
        }
        return {};
    }

    // The frame's own number first: another thread may have ended the process
    // otherwise while exit() ran its handlers.
    static std::string ending_line(const Ending& ending, int wait_status) {
        if (ending.kind == FrameKind::crashed)
            return crashed_line(static_cast<int>(ending.value.value_or(WTERMSIG(wait_status))));
        if (ending.value)
            return exited_line(static_cast<int>(*ending.value));
        return ended_line(wait_status);
    }

    std::span<const TestDescriptor> program_tests_;
    const RunSettings& settings_;
    const SupervisorOptions& options_;
    RunEvents& events_;
    RunLedger ledger_;
    std::uint64_t names_hash_;
    SupervisedRun run_;
    bool fail_fast_stop_ = false;
    // Carried from worker to worker.
    std::uint64_t next_thread_id_ = 0;  // 0: the worker keeps its own numbering
    bool note_due_ = true;
    std::vector<std::uint32_t> noticed_;
    // A worker that ended with several tests in flight and none named: its
    // wait status and how many; cleared when one of them ends a worker alone.
    struct Unexplained {
        int wait_status = 0;
        std::size_t tests = 0;
    };
    std::optional<Unexplained> unexplained_;
    // By test: its failed tries so far, while it runs again.
    std::unordered_map<std::uint32_t, std::vector<FailedTry>> failed_tries_;
    // The culprit of the last worker's end, which runs again.
    std::optional<std::uint32_t> retried_;
    std::uint32_t first_test_earlier_tries_ = 0;

    // The current worker.
    const LedgerPlan* plan_ = nullptr;
    std::unique_ptr<WorkerProcess> worker_;
    FrameReader reader_;
    bool events_open_ = true;
    std::unordered_map<std::uint32_t, TestTexts> texts_;
    std::unordered_map<std::uint32_t, Clock::time_point> started_at_;
    std::optional<Ending> ending_;
    bool ending_note_due_ = true;
    std::optional<std::uint32_t> hung_;
    bool hang_reported_ = false;
    bool done_ = false;
    bool worker_failed_ = false;
};

}  // namespace

IoResult<SupervisedRun> supervise_tests(std::span<const TestDescriptor* const> selected,
                                        std::span<const TestDescriptor> program_tests,
                                        const RunSettings& settings,
                                        const SupervisorOptions& options, RunEvents& events) {
    Supervisor supervisor(selected, program_tests, settings, options, events);
    return supervisor.run();
}

}  // namespace test_runner
