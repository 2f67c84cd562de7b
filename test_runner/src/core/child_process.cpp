// What the runner's processes of its own need of the system.
#include "core/child_process.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test_runner {

int open_exit_fd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        (void)::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    (void)pid;
    return -1;
}

void close_fd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace test_runner
