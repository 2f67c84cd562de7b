// The supervising side of a supervised run.
#include "supervise/supervisor.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>

#include "core/sinks.hpp"
#include "run/selection.hpp"
#include "supervise/culprit.hpp"
#include "supervise/ending_text.hpp"
#include "supervise/rerun_plan.hpp"
#include "supervise/watchdog.hpp"
#include "supervise/worker_messages.hpp"
#include "supervise/worker_process.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

using Clock = std::chrono::steady_clock;

// How often the end of a worker is looked for where the system gives no
// process descriptor to wait on.
constexpr auto EXIT_POLL = std::chrono::milliseconds(50);
// How long messages may gather between two reads of a parallel run's worker,
// unless the last read brought this much.
constexpr auto LINGER = std::chrono::milliseconds(1);
constexpr std::size_t LINGER_BELOW = 16384;

void error_line(const std::string& text) {
    (void)write_all(STDERR_FILENO, "error: " + text + "\n");
}

// The process group of the current worker, for the handler of the signals
// that end the program: what the worker's tests started must not outlive it.
std::atomic<pid_t> worker_group{0};

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_stop_signal(int sig) {
    const int saved_errno = errno;
    if (const pid_t group = worker_group.load(); group > 0) {
        (void)::kill(-group, sig);
        (void)::kill(-group, SIGKILL);
    }
    // The program ends as it would have without this handler.
    (void)::signal(sig, SIG_DFL);
    (void)::raise(sig);
    errno = saved_errno;
}

void pass_on_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (const int sig : STOP_SIGNALS) {
        struct sigaction previous {};
        // A signal ignored when the program started (nohup) stays ignored.
        if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(sig, &action, nullptr);
    }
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
          plan_(indexes_of(selected, program_tests),
                static_cast<std::uint32_t>(std::min<std::size_t>(settings.threads, 0xffffffffU))),
          watchdog_(options.time_limit),
          hello_(hello_of(program_tests)) {}

    IoResult<SupervisedRun> run() {
        pass_on_stop_signals();
        while (!run_.stopped && !run_over_) {
            std::optional<WorkerTests> tests = plan_.next_worker();
            if (!tests)
                break;
            TEST_RUNNER_TRY(supervise_worker(std::move(*tests)));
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

    bool known(std::uint32_t test) const { return test < program_tests_.size(); }

    TestDescriptor desc(std::uint32_t test) const {
        return as_selected(program_tests_[test], settings_.ignore_cleared);
    }

    // --- one worker, from its start to its end ----------------------------

    IoStatus supervise_worker(WorkerTests tests) {
        tests_ = std::move(tests);
        reader_ = MessageReader();
        texts_.clear();
        ending_ = WorkerEnding();
        ending_note_due_ = true;
        watchdog_.worker_started();
        done_.reset();
        worker_failed_ = false;
        events_open_ = true;
        int error = 0;
        worker_ = WorkerProcess::start(options_.args, &error);
        if (!worker_)
            fail("failed to start a worker process: " + IoError{error}.describe());
        worker_group.store(worker_->group());

        IoStatus status = watch_worker();
        if (!status || run_.stopped) {
            end_worker();
            return status;
        }
        const int wait_status = worker_->wait();
        status = read_messages(true);
        end_worker();
        if (!status)
            return status;
        return conclude(wait_status);
    }

    // The worker and all that its tests started end here, whatever it did.
    void end_worker() {
        worker_.reset();
        worker_group.store(0);
    }

    // Reads messages and keeps the time until the worker has ended.
    IoStatus watch_worker() {
        while (true) {
            const Watchdog::Step step = watchdog_.step(Clock::now());
            switch (step.action) {
                case Watchdog::Action::ask_report:
                    (void)worker_->send(sized_record(Command{CommandKind::report_hung, step.test}));
                    break;
                case Watchdog::Action::terminate:
                    worker_->signal_group(SIGTERM);
                    break;
                case Watchdog::Action::kill:
                    worker_->signal_group(SIGKILL);
                    break;
                case Watchdog::Action::none:
                    break;
            }
            int timeout_ms = -1;
            if (step.next) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(*step.next - Clock::now());
                timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
            }
            if (worker_->exit_fd() < 0 && (timeout_ms < 0 || timeout_ms > EXIT_POLL.count()))
                timeout_ms = static_cast<int>(EXIT_POLL.count());
            pollfd fds[2] = {{events_open_ ? worker_->events_fd() : -1, POLLIN, 0},
                             {worker_->exit_fd(), POLLIN, 0}};
            const int ready = ::poll(fds, 2, timeout_ms);
            if (ready < 0 && errno != EINTR)
                fail("failed to wait for the worker process: " + IoError{errno}.describe());
            if (ready > 0 && fds[0].revents != 0) {
                std::size_t bytes = 0;
                TEST_RUNNER_TRY(read_messages(false, &bytes));
                // Messages come in bursts of small ones while tests run: a
                // moment's pause lets the next ones gather, so that one wake-up
                // of this process reads many, and a worker's write seldom has a
                // reader to wake. Not after much output (a pause would slow the
                // worker, which waits on a full pipe), nor while a worker waits
                // for the go-on of each start.
                if (settings_.threads > 1 && bytes < LINGER_BELOW)
                    std::this_thread::sleep_for(LINGER);
            }
            if (run_.stopped || (ready > 0 && fds[1].revents != 0) ||
                (worker_->exit_fd() < 0 && worker_->ended())) {
                return {};
            }
        }
    }

    // Reads what the pipe holds and handles its messages: all of it to the end
    // (the worker has ended), or else until a read leaves nothing behind, which
    // spares the read that would only say so.
    IoStatus read_messages(bool to_the_end = false, std::size_t* bytes = nullptr) {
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
            while (const std::optional<Message> message = reader_.next())
                TEST_RUNNER_TRY(on_message(*message));
            if (!to_the_end && static_cast<std::size_t>(got) < sizeof buffer)
                break;
        }
        return {};
    }

    IoStatus on_message(const Message& message) {
        const std::uint32_t test = message.test;
        switch (message.kind) {
            case MessageKind::hello:
                on_hello(message.body);
                return {};
            case MessageKind::done:
                done_ = wire::decode<Done>(message.body);
                return {};
            case MessageKind::runner_failed:
                worker_failed_ = true;
                return {};
            case MessageKind::crashed:
            case MessageKind::exited:
                if (const auto ending = wire::decode<Ending>(message.body);
                    ending && !ending_.ending_kind) {
                    ending_.ending_kind = message.kind;
                    ending_.ending_test = test;
                    ending_.ending_value = ending->value;
                    ending_note_due_ = ending->note_due;
                }
                return {};
            default:
                break;
        }
        if (!known(test))
            return {};
        switch (message.kind) {
            case MessageKind::test_start:
                plan_.test_started(test);
                TEST_RUNNER_TRY(events_.test_start(desc(test)));
                if (settings_.threads <= 1)
                    (void)worker_->send(sized_record(Command{CommandKind::go_on, test}));
                return {};
            case MessageKind::try_start:
                if (const auto start = wire::decode<TryStart>(message.body)) {
                    plan_.try_started(test, *start);
                    watchdog_.try_started(test, Clock::now());
                    next_thread_id_ = std::max(next_thread_id_, start->thread_id + 1);
                }
                return {};
            case MessageKind::notice:
                plan_.noticed(test);
                return events_.test_timeout(desc(test));
            case MessageKind::failed_try:
                if (auto failed = wire::decode<FailedTry>(message.body)) {
                    watchdog_.try_ended(test);
                    plan_.try_failed(test, std::move(*failed));
                    texts_.erase(test);
                }
                return {};
            case MessageKind::result:
                if (auto result = wire::decode<ResultMessage>(message.body)) {
                    watchdog_.try_ended(test);
                    plan_.reported(test);
                    texts_.erase(test);
                    note_due_ = note_due_ && result->note_due;
                    result->test.desc = desc(test);
                    return events_.test_result(std::move(result->test));
                }
                return {};
            case MessageKind::crash_output:
                texts_[test].crash_output.append(message.body);
                return {};
            case MessageKind::hang_output:
                texts_[test].hang_output.append(message.body);
                return {};
            case MessageKind::hang_backtrace:
                texts_[test].hang_backtrace.append(message.body);
                return {};
            case MessageKind::hang_report_done:
                if (const auto ending = wire::decode<Ending>(message.body)) {
                    watchdog_.report_done(test);
                    ending_note_due_ = ending->note_due;
                }
                return {};
            default:
                return {};
        }
    }

    void on_hello(std::string_view body) {
        const std::optional<Hello> hello = wire::decode<Hello>(body);
        if (!hello || hello->names_hash != hello_.names_hash) {
            // The same file with other names is a program whose names change
            // from one start to the next; another file, a program replaced.
            const bool same_program = hello && hello->program_device == hello_.program_device &&
                                      hello->program_inode == hello_.program_inode &&
                                      hello->program_mtime_ns == hello_.program_mtime_ns;
            error_line(same_program
                           ? "the worker process has other test names than this program: a "
                             "supervised run needs the same names in every start of the program "
                             "(are names or table labels made at run time?)"
                           : "the worker process does not have this program's tests (was the "
                             "program replaced during the run?)");
            run_.stopped = true;
            return;
        }
        WorkerPlan plan;
        plan.names_hash = hello_.names_hash;
        plan.threads = tests_.threads;
        // The first worker numbers its threads as an unsupervised run does.
        plan.first_thread_id = next_thread_id_;
        plan.note_due = note_due_;
        plan.confirm_starts = settings_.threads <= 1;
        plan.tests = std::move(tests_.tests);
        (void)worker_->send(sized_record(plan));
    }

    // The worker has ended and its last messages are read: what it means for
    // the tests it had.
    IoStatus conclude(int wait_status) {
        if (run_.stopped)
            return {};
        if (worker_failed_) {
            run_.stopped = true;
            return {};
        }
        if (done_) {
            note_due_ = note_due_ && done_->note_due;
            // The run loop stopped the run (--fail-fast): nothing else runs.
            run_over_ = done_->stopped;
            plan_.worker_done();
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
        ending_.hung = watchdog_.hung();
        ending_.wait_status = wait_status;
        ending_.in_flight = plan_.in_flight();
        ending_.started_any = plan_.started_any();
        const std::size_t in_flight = plan_.in_flight().size();
        const Blame blame = blame_for(
            ending_, [this](std::uint32_t test) { return plan_.is_reported(test); },
            [this](std::uint32_t test) { return plan_.is_planned(test); });
        std::optional<CompletedTest> ended_try;
        if (blame.culprit) {
            const std::uint32_t culprit = *blame.culprit;
            std::optional<std::string> limit_text;
            if (options_.time_limit)
                limit_text = options_.time_limit->text;
            ended_try = culprit_try(
                ending_, culprit, std::move(texts_[culprit]), limit_text,
                std::chrono::duration_cast<Duration>(watchdog_.ran_for(culprit, Clock::now())));
            unexplained_.reset();
            note_due_ = note_due_ && ending_note_due_;
        }
        plan_.worker_ended(blame, std::move(ended_try));
        if (blame.finished_culprit) {
            error_line("the test " + std::string(program_tests_[*blame.finished_culprit].name) +
                       " ended the worker process (" + how_it_ended(wait_status) +
                       ") after its result; the tests beside it run again");
            run_.troubled = true;
        }
        if (blame.suspects)
            unexplained_ = Unexplained{wait_status, in_flight};
        if (blame.stuck) {
            error_line("the worker process ended (" + how_it_ended(wait_status) +
                       ") before it started a test");
            run_.stopped = true;
        }
        return {};
    }

    std::span<const TestDescriptor> program_tests_;
    const RunSettings& settings_;
    const SupervisorOptions& options_;
    RunEvents& events_;
    RerunPlan plan_;
    Watchdog watchdog_;
    Hello hello_;
    SupervisedRun run_;
    // The run loop of a worker ended the run (--fail-fast).
    bool run_over_ = false;
    // Carried from worker to worker.
    std::uint64_t next_thread_id_ = 0;  // 0: the worker keeps its own numbering
    bool note_due_ = true;
    // A worker that ended with several tests in flight and none named: its
    // wait status and how many; cleared when one of them ends a worker alone.
    struct Unexplained {
        int wait_status = 0;
        std::size_t tests = 0;
    };
    std::optional<Unexplained> unexplained_;

    // The current worker.
    WorkerTests tests_;
    std::unique_ptr<WorkerProcess> worker_;
    MessageReader reader_;
    bool events_open_ = true;
    std::unordered_map<std::uint32_t, CulpritTexts> texts_;
    WorkerEnding ending_;
    bool ending_note_due_ = true;
    std::optional<Done> done_;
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
