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
#include <string>
#include <thread>
#include <vector>

#include "exec/failure_report.hpp"
#include "exec/fatal_failure.hpp"
#include "exec/thread_identity.hpp"
#include "supervise/frame.hpp"
#include "supervise/streaming_events.hpp"
#include "supervise/worker_watch.hpp"

namespace test_runner {

namespace {

constexpr int EXIT_FAILED = 101;

bool read_exact(int fd, char* out, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, out, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool send_frame(int fd, FrameKind kind, std::string_view payload = {}) {
    FrameBlock block;
    return block.add(kind, NO_TEST, payload) && block.send(fd);
}

std::optional<WorkerPlan> read_plan(int fd, std::size_t test_count) {
    char head[PLAN_HEAD_SIZE];
    std::uint32_t count = 0;
    if (!read_exact(fd, head, sizeof head))
        return std::nullopt;
    std::optional<WorkerPlan> plan = decode_plan_head({head, sizeof head}, &count);
    if (!plan || count > test_count)
        return std::nullopt;
    std::vector<char> indexes(std::size_t{4} * count);
    if (!read_exact(fd, indexes.data(), indexes.size()))
        return std::nullopt;
    plan->tests.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        plan->tests[i] = get_u32(indexes.data() + std::size_t{4} * i);
        if (plan->tests[i] >= test_count)
            return std::nullopt;
    }
    return plan;
}

// The supervisor's commands after the plan, read on a thread of their own: the
// main thread is busy running tests.
class CommandReader {
public:
    CommandReader(int fd, WorkerWatch& watch) : fd_(fd), watch_(watch) {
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
        char command[COMMAND_SIZE];
        while (read_exact(fd_, command, sizeof command)) {
            const std::uint32_t test = get_u32(command + 1);
            switch (static_cast<CommandKind>(command[0])) {
                case CommandKind::go_on:
                    (void)sem_post(&go_on_);
                    break;
                case CommandKind::report_hung:
                    watch_.report_hung(test);
                    break;
                case CommandKind::plan:
                    break;
            }
        }
        gone_.store(true);
        (void)sem_post(&go_on_);
    }

    int fd_;
    WorkerWatch& watch_;
    sem_t go_on_{};
    std::atomic<bool> gone_{false};
};

// The watch and the command reader serve threads that may outlive run_worker:
// they stay for the life of the process.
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
    // The pipes are this process's alone: a program that a test starts must not
    // hold them open after the worker has ended.
    (void)fcntl(setting.events_fd, F_SETFD, FD_CLOEXEC);
    (void)fcntl(setting.commands_fd, F_SETFD, FD_CLOEXEC);

    const std::uint64_t hash = names_hash(tests);
    char hello[8];
    put_u64(hello, hash);
    if (!send_frame(setting.events_fd, FrameKind::hello, {hello, sizeof hello}))
        return EXIT_FAILED;
    const std::optional<WorkerPlan> plan = read_plan(setting.commands_fd, tests.size());
    if (!plan || plan->names_hash != hash)
        return EXIT_FAILED;

    settings.workers = plan->workers;
    settings.first_test_earlier_tries = plan->first_test_earlier_tries;
    if (plan->first_thread_id != 0)
        continue_thread_ids_from(plan->first_thread_id);
    if (!plan->note_due)
        set_backtrace_note_due(false);
    worker_watch = new WorkerWatch(setting.events_fd, tests, plan->tests);
    worker_watch->install();
    settings.body.watch = worker_watch;
    keep_fatal_failure_texts_with_output();
    command_reader = new CommandReader(setting.commands_fd, *worker_watch);
    command_reader->start();

    std::function<bool()> start_gate;
    if (plan->confirm_starts)
        start_gate = [] { return command_reader->wait_go_on(); };
    StreamingEvents events(setting.events_fd, *worker_watch, std::move(start_gate));
    std::vector<const TestDescriptor*> planned;
    planned.reserve(plan->tests.size());
    for (const std::uint32_t test : plan->tests)
        planned.push_back(&tests[test]);
    IoStatus ran;
    try {
        ran = run_tests(planned, settings, events, left_running);
    } catch (...) {
        // The failure goes on up to be printed as an unsupervised run prints
        // it; the supervisor then ends the run as that one ends.
        (void)send_frame(setting.events_fd, FrameKind::runner_failed);
        throw;
    }
    if (!ran || !send_frame(setting.events_fd, FrameKind::done))
        return EXIT_FAILED;
    return 0;
}

}  // namespace test_runner
