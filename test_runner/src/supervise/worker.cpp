// The worker side of a supervised run.
#include "supervise/worker.hpp"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exec/failure_report.hpp"
#include "exec/fatal_failure.hpp"
#include "exec/thread_identity.hpp"
#include "supervise/supervisor_pipes.hpp"
#include "supervise/worker_messages.hpp"
#include "supervise/worker_stream.hpp"
#include "supervise/worker_watch.hpp"

namespace test_runner {

namespace {

constexpr int EXIT_FAILED = 101;
// A plan larger than this is no plan: the supervisor sends the tests' carried
// texts, but never this much.
constexpr std::uint64_t MAX_PLAN_SIZE = std::uint64_t{1} << 36;

bool read_exact(SupervisorPipes& pipes, char* out, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(pipes.commands(), out, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// One record from the supervisor: its size, then its bytes.
template <class Record>
std::optional<Record> read_record(SupervisorPipes& pipes, std::uint64_t max_size) {
    std::uint64_t size = 0;
    if (!read_exact(pipes, reinterpret_cast<char*>(&size), sizeof size) || size > max_size)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!read_exact(pipes, bytes.data(), bytes.size()))
        return std::nullopt;
    return wire::decode<Record>(bytes);
}

bool send_alone(SupervisorPipes& pipes, MessageKind kind, std::string_view body = {}) {
    FrameBlock block;
    const int fd = pipes.events();
    return block.add_message(fd, kind, NO_TEST, body) && block.send(fd);
}

// The supervisor's commands after the plan, read on a thread of their own: the
// main thread is busy running tests.
class CommandReader {
public:
    CommandReader(SupervisorPipes& pipes, WorkerWatch& watch) : pipes_(pipes), watch_(watch) {
        (void)sem_init(&go_on_, 0, 0);
    }

    void start() {
        std::thread([this] { read_commands(); }).detach();
    }

    // Waits for the supervisor's go-on; false when it is gone.
    bool wait_go_on() {
        while (sem_wait(&go_on_) != 0 && errno == EINTR) {
        }
        return !gone_.load();
    }

private:
    void read_commands() {
        while (const std::optional<Command> command = read_record<Command>(pipes_, 64)) {
            switch (command->kind) {
                case CommandKind::go_on:
                    (void)sem_post(&go_on_);
                    break;
                case CommandKind::report_hung:
                    watch_.report_hung(command->test);
                    break;
            }
        }
        gone_.store(true);
        (void)sem_post(&go_on_);
    }

    SupervisorPipes& pipes_;
    WorkerWatch& watch_;
    sem_t go_on_{};
    std::atomic<bool> gone_{false};
};

// The pipes, the watch and the command reader serve threads that may outlive
// run_worker: they stay for the life of the process.
SupervisorPipes* supervisor_pipes = nullptr;
WorkerWatch* worker_watch = nullptr;
CommandReader* command_reader = nullptr;

}  // namespace

std::optional<WorkerSetting> take_worker_setting(const Environment& env) {
    const std::optional<std::string> value = env.get(WORKER_SETTING);
    if (!value)
        return std::nullopt;
    ::unsetenv(std::string(WORKER_SETTING).c_str());
    return parse_worker_setting(*value);
}

int run_worker(const WorkerSetting& setting, std::span<const TestDescriptor> tests,
               RunSettings settings, bool* left_running) {
    // The worker ends with its supervisor, even when that one is killed.
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != setting.supervisor)
        return EXIT_FAILED;
    supervisor_pipes = new SupervisorPipes(setting);

    std::string hello;
    wire::encode(hello_of(tests), hello);
    if (!send_alone(*supervisor_pipes, MessageKind::hello, hello))
        return EXIT_FAILED;
    std::optional<WorkerPlan> plan = read_record<WorkerPlan>(*supervisor_pipes, MAX_PLAN_SIZE);
    if (!plan || plan->names_hash != names_hash(tests))
        return EXIT_FAILED;
    for (const PlanEntry& entry : plan->tests) {
        if (entry.test >= tests.size())
            return EXIT_FAILED;
    }

    settings.threads = plan->threads;
    if (plan->first_thread_id != 0)
        continue_thread_ids_from(plan->first_thread_id);
    if (!plan->note_due)
        set_backtrace_note_due(false);
    worker_watch = new WorkerWatch(*supervisor_pipes, tests, plan->tests);
    worker_watch->install();
    settings.body.watch = worker_watch;
    keep_fatal_failure_texts_with_output();
    command_reader = new CommandReader(*supervisor_pipes, *worker_watch);
    command_reader->start();

    std::function<bool()> start_gate;
    if (plan->confirm_starts)
        start_gate = [] { return command_reader->wait_go_on(); };
    WorkerStream stream(*supervisor_pipes, *worker_watch, std::move(start_gate));
    std::vector<PlannedTest> planned(plan->tests.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
        PlanEntry& entry = plan->tests[i];
        planned[i].test = &tests[entry.test];
        if (entry.carried)
            planned[i].carried = std::make_unique<CarriedTest>(std::move(*entry.carried));
    }
    RunEnd end;
    IoStatus ran;
    try {
        ran = run_tests(planned, settings, stream, &end);
    } catch (...) {
        // The failure goes on up to be printed as an unsupervised run prints
        // it; the supervisor then ends the run as that one ends, with the
        // results held back so far.
        (void)stream.about_to_wait();
        (void)send_alone(*supervisor_pipes, MessageKind::runner_failed);
        throw;
    }
    *left_running = end.left_running;
    if (!ran || !stream.done(end.stopped))
        return EXIT_FAILED;
    return 0;
}

}  // namespace test_runner
