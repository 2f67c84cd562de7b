// One worker process of a supervised run.
#include "supervise/worker_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/child_process.hpp"
#include "core/sinks.hpp"
#include "supervise/worker_setting.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): unistd.h declares it only for
                        // _GNU_SOURCE

namespace test_runner {

namespace {

bool names_setting(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
           entry[name.size()] == '=';
}

std::vector<std::string> worker_environment(const WorkerSetting& setting) {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (names_setting(text, WORKER_SETTING))
            continue;
        env.emplace_back(text);
    }
    env.push_back(std::string(WORKER_SETTING) + "=" + format_worker_setting(setting));
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (std::string& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::start(const std::vector<std::string>& args,
                                                    int* error) {
    std::unique_ptr<WorkerProcess> worker(new WorkerProcess());
    int events[2] = {-1, -1};
    int commands[2] = {-1, -1};
    if (::pipe2(events, O_CLOEXEC) != 0 || ::pipe2(commands, O_CLOEXEC) != 0) {
        *error = errno;
        for (int& fd : events)
            close_fd(fd);
        return nullptr;
    }
    worker->events_fd_ = events[0];
    worker->commands_fd_ = commands[1];
    (void)::fcntl(events[0], F_SETFL, O_NONBLOCK);

    const WorkerSetting setting{::getpid(), events[1], commands[0], events[0], commands[1]};
    std::vector<std::string> env_texts = worker_environment(setting);
    std::vector<std::string> arg_texts = args;
    const std::vector<char*> envp = pointers(env_texts);
    const std::vector<char*> argv = pointers(arg_texts);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // A descriptor duplicated onto itself loses its close-on-exec flag in the
    // new program: the worker's ends of the pipes stay, nothing else of ours does.
    posix_spawn_file_actions_adddup2(&actions, events[1], events[1]);
    posix_spawn_file_actions_adddup2(&actions, commands[0], commands[0]);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, "/proc/self/exe", &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The worker's ends stay open here too: a test that closes the worker's
    // descriptors leaves its pipes with a writer and a reader still, so that
    // neither end sees the other gone before the worker opens them again.
    worker->events_writer_ = events[1];
    worker->commands_reader_ = commands[0];
    if (spawned != 0) {
        *error = spawned;
        return nullptr;
    }
    worker->pid_ = pid;
    worker->exit_fd_ = open_exit_fd(pid);
    return worker;
}

WorkerProcess::~WorkerProcess() {
    if (pid_ > 0) {
        // Once the worker is reaped its group lives on while anything its tests
        // started is in it: the group id stays theirs until the last has gone.
        (void)::kill(-pid_, SIGKILL);
        (void)wait();
    }
    close_fd(events_fd_);
    close_fd(commands_fd_);
    close_fd(events_writer_);
    close_fd(commands_reader_);
    close_fd(exit_fd_);
}

bool WorkerProcess::send(std::string_view bytes) {
    return commands_fd_ >= 0 && static_cast<bool>(write_all(commands_fd_, bytes));
}

void WorkerProcess::signal_group(int sig) {
    if (pid_ > 0 && !reaped_)
        (void)::kill(-pid_, sig);
}

bool WorkerProcess::ended() {
    if (reaped_)
        return true;
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
        reaped_ = true;
        status_ = status;
    }
    return reaped_;
}

int WorkerProcess::wait() {
    while (!reaped_) {
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, 0);
        if (got == pid_) {
            reaped_ = true;
            status_ = status;
        } else if (got < 0 && errno != EINTR) {
            reaped_ = true;  // not ours to reap any more (SIGCHLD ignored)
            status_ = 0;
        }
    }
    return status_;
}

}  // namespace test_runner
