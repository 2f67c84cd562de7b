// A worker process's two pipes to its supervisor, kept from the tests it runs.
#include "supervise/supervisor_pipes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace test_runner {

namespace {

bool identity(int fd, std::uint64_t* device, std::uint64_t* inode) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return false;
    *device = static_cast<std::uint64_t>(info.st_dev);
    *inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

// Appends the decimal digits of a number that is not negative.
char* append_number(char* out, long value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

char* append_text(char* out, const char* text) {
    while (*text != '\0')
        *out++ = *text++;
    return out;
}

// "/proc/{pid}/fd/{fd}", without allocating (a signal handler's).
void proc_fd_path(char (&path)[64], pid_t pid, int fd) {
    char* out = append_text(path, "/proc/");
    out = append_number(out, pid);
    out = append_text(out, "/fd/");
    out = append_number(out, fd);
    *out = '\0';
}

}  // namespace

SupervisorPipes::SupervisorPipes(const WorkerSetting& setting) : supervisor_(setting.supervisor) {
    events_.fd.store(setting.events_fd);
    events_.supervisor_fd = setting.supervisor_events_fd;
    events_.open_flags = O_WRONLY;
    commands_.fd.store(setting.commands_fd);
    commands_.supervisor_fd = setting.supervisor_commands_fd;
    commands_.open_flags = O_RDONLY;
    for (End* end : {&events_, &commands_}) {
        if (!identity(end->fd.load(), &end->device, &end->inode))
            end->fd.store(-1);
        else
            (void)::fcntl(end->fd.load(), F_SETFD, FD_CLOEXEC);
    }
}

int SupervisorPipes::events() {
    return checked(events_);
}

int SupervisorPipes::commands() {
    return checked(commands_);
}

int SupervisorPipes::checked(End& end) {
    int fd = end.fd.load();
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    if (fd >= 0 && identity(fd, &device, &inode) && device == end.device && inode == end.inode)
        return fd;
    if (end.supervisor_fd < 0)
        return -1;
    char path[64];
    proc_fd_path(path, supervisor_, end.supervisor_fd);
    int again = -1;
    do {
        again = ::open(path, end.open_flags | O_CLOEXEC);
    } while (again < 0 && errno == EINTR);
    if (again < 0 || !identity(again, &device, &inode) || device != end.device ||
        inode != end.inode) {
        if (again >= 0)
            ::close(again);
        return -1;
    }
    // Two threads may both open it again: one keeps its descriptor, the other
    // closes its own and takes that one.
    if (!end.fd.compare_exchange_strong(fd, again)) {
        ::close(again);
        return end.fd.load();
    }
    return again;
}

}  // namespace test_runner
