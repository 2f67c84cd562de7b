// Death checks: the statement's process started, watched and judged.
#include "exec/death_check.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
// GCC 12 with the sanitizers at -O1 sees the std::function of a state that
// <regex> moves as maybe uninitialised: a false alarm in the library's header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>
#include <vector>

#include "cli/supervision_setting.hpp"
#include "core/child_process.hpp"
#include "core/environment.hpp"
#include "core/io.hpp"
#include "core/process_end.hpp"
#include "core/staged_failure.hpp"
#include "exec/test_body.hpp"
#include "test_runner/death.hpp"
#include "test_runner/failure.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): unistd.h declares it only for
                        // _GNU_SOURCE

namespace test_runner {

namespace {

// What the statement's process writes to the status pipe.
constexpr char LIVED = 'L';
constexpr char NOT_REACHED = 'N';
constexpr char NOT_FOUND = 'F';

// Standard error kept for the pattern, and shown in a failure.
constexpr std::size_t KEPT_STDERR = std::size_t{1} << 20;
constexpr std::size_t SHOWN_LINES = 20;
constexpr std::size_t SHOWN_BYTES = 4000;

constexpr auto DEFAULT_LIMIT = std::chrono::seconds(60);
// How long before a test's own time limit its death check gives up.
constexpr auto TIMEOUT_MARGIN = std::chrono::milliseconds(100);
constexpr auto EXIT_POLL = std::chrono::milliseconds(50);

// The C++ library's regular expressions share the locale's character cache,
// which it fills as it goes without a lock: checks of tests running at once
// take their turns with them. (The wait for a statement's process, which is
// what takes time, is not under it.)
std::mutex regex_mutex;

bool matches(const std::regex& pattern, const std::string& text) {
    const std::lock_guard lock(regex_mutex);
    return std::regex_search(text, pattern);
}

// Set once, before any test runs, in the statement's process.
std::optional<DeathChildSetting> child;

// The death checks reached so far in the run of a test on this thread.
struct Reached {
    std::uint64_t run = 0;
    unsigned checks = 0;
};
thread_local Reached reached;

void write_status(char status) {
    if (!child)
        return;
    ssize_t written = 0;
    do {
        written = ::write(child->status_fd, &status, 1);
    } while (written < 0 && errno == EINTR);
}

std::optional<unsigned> number(std::string_view text) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

std::string program_path() {
    std::string path(4096, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
    path.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return path.empty() ? std::string("/proc/self/exe") : path;
}

// How the statement's process went.
struct Outcome {
    bool started = false;
    int spawn_error = 0;
    std::optional<int> wait_status{};  // none: it was still running at the limit
    char status = 0;                   // what it wrote to the status pipe, if anything
    std::string stderr_text;
    std::size_t stderr_dropped = 0;
};

// Starts the program again for the test on the calling thread, at the given
// check, and waits for it, at most `limit`.
Outcome run_statement_process(const TestDescriptor& test, unsigned check,
                              std::chrono::nanoseconds limit) {
    Outcome outcome;
    int err[2] = {-1, -1};
    int status[2] = {-1, -1};
    if (::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
        outcome.spawn_error = errno;
        close_fd(err[0]);
        close_fd(err[1]);
        return outcome;
    }
    std::vector<std::string> env_texts;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with(std::string(DEATH_CHECK_SETTING) + "="))
            env_texts.emplace_back(text);
    }
    env_texts.push_back(std::string(DEATH_CHECK_SETTING) + "=" + std::to_string(check) + ":" +
                        std::to_string(status[1]) + ":" + std::string(test.name));
    std::vector<char*> envp;
    envp.reserve(env_texts.size() + 1);
    for (std::string& text : env_texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string path = program_path();
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // A descriptor duplicated onto itself loses its close-on-exec flag.
    posix_spawn_file_actions_adddup2(&actions, status[1], status[1]);
    // A process group of its own: at the end, it is ended with what it started.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close_fd(err[1]);
    close_fd(status[1]);
    if (spawned != 0) {
        outcome.spawn_error = spawned;
        close_fd(err[0]);
        close_fd(status[0]);
        return outcome;
    }
    outcome.started = true;
    int exit_fd = open_exit_fd(pid);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool err_open = true;
    bool status_open = true;
    bool ended = false;
    int wait_status = 0;
    char buffer[65536];
    while (!ended) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        int timeout_ms = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
        if (exit_fd < 0)
            timeout_ms = std::min(timeout_ms, static_cast<int>(EXIT_POLL.count()));
        pollfd fds[3] = {{err_open ? err[0] : -1, POLLIN, 0},
                         {status_open ? status[0] : -1, POLLIN, 0},
                         {exit_fd, POLLIN, 0}};
        if (::poll(fds, 3, timeout_ms) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0) {
            const ssize_t got = ::read(err[0], buffer, sizeof buffer);
            if (got <= 0) {
                err_open = false;
            } else {
                const auto size = static_cast<std::size_t>(got);
                const std::size_t kept =
                    std::min(size, KEPT_STDERR - std::min(KEPT_STDERR, outcome.stderr_text.size()));
                outcome.stderr_text.append(buffer, kept);
                outcome.stderr_dropped += size - kept;
            }
        }
        if (fds[1].revents != 0) {
            char got = 0;
            if (::read(status[0], &got, 1) == 1)
                outcome.status = got;
            else
                status_open = false;
        }
        // Its standard error and status are all in once both pipes have ended.
        if ((exit_fd >= 0 && fds[2].revents != 0) || exit_fd < 0 || (!err_open && !status_open)) {
            ended = ::waitpid(pid, &wait_status, WNOHANG) == pid;
        }
    }
    // Whatever it started ends with it; a process past its limit too.
    (void)::kill(-pid, SIGKILL);
    if (!ended) {
        (void)::waitpid(pid, &wait_status, 0);
    } else {
        outcome.wait_status = wait_status;
        // What it wrote before it ended is in the pipes.
        (void)::fcntl(err[0], F_SETFL, O_NONBLOCK);
        ssize_t got = 0;
        while ((got = ::read(err[0], buffer, sizeof buffer)) > 0) {
            const auto size = static_cast<std::size_t>(got);
            const std::size_t kept =
                std::min(size, KEPT_STDERR - std::min(KEPT_STDERR, outcome.stderr_text.size()));
            outcome.stderr_text.append(buffer, kept);
            outcome.stderr_dropped += size - kept;
        }
        (void)::fcntl(status[0], F_SETFL, O_NONBLOCK);
        char got_status = 0;
        if (outcome.status == 0 && ::read(status[0], &got_status, 1) == 1)
            outcome.status = got_status;
    }
    close_fd(exit_fd);
    close_fd(err[0]);
    close_fd(status[0]);
    return outcome;
}

// The statement's standard error as a failure shows it: its first lines,
// indented, and how much more there was.
std::string shown_stderr(const Outcome& outcome) {
    if (outcome.stderr_text.empty())
        return "  stderr: (empty)\n";
    std::string shown = "  stderr:\n";
    std::size_t lines = 0;
    std::size_t at = 0;
    const std::string& text = outcome.stderr_text;
    while (at < text.size() && lines < SHOWN_LINES && shown.size() < SHOWN_BYTES) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        shown += "    ";
        shown.append(text, at, std::min(end - at, SHOWN_BYTES));
        shown += '\n';
        at = end + 1;
        ++lines;
    }
    if (at < text.size() || outcome.stderr_dropped > 0) {
        const std::size_t more = text.size() - std::min(at, text.size()) + outcome.stderr_dropped;
        shown += "    ... (" + std::to_string(more) + " more bytes)\n";
    }
    return shown;
}

std::string expected_text(const ProcessEnd& expected) {
    if (expected.kind == ProcessEnd::Kind::killed)
        return signal_text(expected.value);
    return "exit status " + std::to_string(expected.value);
}

// Whether a process that ended with the wait status ended as expected.
bool ended_as(const ProcessEnd& expected, int wait_status) {
    switch (expected.kind) {
        case ProcessEnd::Kind::dies:
            return WIFSIGNALED(wait_status) ||
                   (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0);
        case ProcessEnd::Kind::exits:
            return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == expected.value;
        case ProcessEnd::Kind::killed:
            return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == expected.value;
    }
    return false;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

bool parse_death_child_setting(std::string_view value, DeathChildSetting* setting) {
    const std::size_t first = value.find(':');
    if (first == std::string_view::npos)
        return false;
    const std::size_t second = value.find(':', first + 1);
    if (second == std::string_view::npos)
        return false;
    const std::optional<unsigned> check = number(value.substr(0, first));
    const std::optional<unsigned> fd = number(value.substr(first + 1, second - first - 1));
    if (!check || !fd || *check == 0)
        return false;
    *setting = {*check, static_cast<int>(*fd), value.substr(second + 1)};
    return true;
}

void become_death_child(const DeathChildSetting& setting) {
    child = setting;
    (void)::fcntl(setting.status_fd, F_SETFD, FD_CLOEXEC);
}

void death_check_not_reached() {
    write_status(NOT_REACHED);
}

void death_check_test_not_found() {
    write_status(NOT_FOUND);
}

}  // namespace test_runner

// LeakSanitizer asks this at exit whether to look for leaks. A death check's
// process ends in the middle of its test, where everything the test holds is
// still alive: its statement's exit must end it with its own status, not with
// the sanitizer's for those "leaks". Weak: a program's own answer wins.
extern "C" __attribute__((weak)) int
__lsan_is_turned_off() {  // NOLINT(bugprone-reserved-identifier)
    return test_runner::child ? 1 : 0;
}

namespace test_runner {

namespace detail {

DeathCheck::DeathCheck(Severity severity, std::source_location where, std::string_view statement,
                       ProcessEnd expected, std::string_view pattern, std::string_view message)
    : severity_(severity),
      where_(where),
      statement_(statement),
      expected_(expected),
      pattern_(pattern),
      message_(message) {
    const std::uint64_t run = current_test_run();
    if (reached.run != run)
        reached = {run, 0};
    index_ = ++reached.checks;
    runs_here_ = child && run != 0 && index_ == child->check;
}

void DeathCheck::lived() const {
    write_status(LIVED);
    std::_Exit(0);
}

bool DeathCheck::held() const {
    // In the statement's process, the checks before its own pass unrun.
    if (child)
        return true;
    StagedFailure failure;
    failure.severity = severity_;
    failure.where = where_;
    failure.claim = std::string(statement_);
    failure.after_claim = expected_.kind == ProcessEnd::Kind::dies
                              ? std::string(" dies")
                              : " exits with " + expected_text(expected_);
    failure.message = message_;
    const TestDescriptor* test = current_test();
    if (test == nullptr) {
        failure.notes = "  ended: not run: death checks run on a test's own thread only\n";
        stage(std::move(failure));
        return false;
    }
    std::optional<std::regex> pattern;
    try {
        const std::lock_guard lock(regex_mutex);
        pattern.emplace(pattern_, std::regex::ECMAScript);
    } catch (const std::regex_error& error) {
        failure.notes = "  ended: not run: the pattern " + quoted(pattern_) +
                        " is not a regular expression (" + error.what() + ")\n";
        stage(std::move(failure));
        return false;
    }
    // 60 seconds; with TEST_RUNNER_TIMEOUT, which a supervisor counts from the
    // start of the test's try, what is left of the test's own time: the check
    // ends the statement's process just before the supervisor would end the
    // test's, so that the check fails as such.
    std::chrono::nanoseconds limit = DEFAULT_LIMIT;
    std::string limit_text = "60";
    if (const char* setting = std::getenv(std::string(TIMEOUT_SETTING).c_str())) {
        if (const std::optional<TimeLimit> parsed = parse_time_limit(setting)) {
            const auto test_deadline = current_test_started() + parsed->duration - TIMEOUT_MARGIN;
            limit = std::max(std::chrono::nanoseconds::zero(),
                             std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 test_deadline - std::chrono::steady_clock::now()));
            limit_text = parsed->text;
        }
    }
    const Outcome outcome = run_statement_process(*test, index_, limit);
    std::string ended;
    bool as_expected = false;
    if (!outcome.started) {
        ended = "not run: the program could not be started again (" +
                IoError{outcome.spawn_error}.describe() + ")";
    } else if (!outcome.wait_status) {
        ended = "still running after " + limit_text + "s";
    } else if (outcome.status == NOT_FOUND) {
        ended = "not run: the program started again has no test `" + std::string(test->name) + "`";
    } else if (outcome.status == LIVED || outcome.status == NOT_REACHED) {
        ended = "without dying";
    } else {
        ended = how_it_ended(*outcome.wait_status);
        as_expected = ended_as(expected_, *outcome.wait_status);
    }
    if (as_expected && matches(*pattern, outcome.stderr_text))
        return true;
    failure.notes = "  ended: " + ended + "\n  pattern: " + quoted(pattern_) + "\n";
    if (outcome.started)
        failure.notes += shown_stderr(outcome);
    stage(std::move(failure));
    return false;
}

}  // namespace detail

}  // namespace test_runner
