// A worker process's two pipes to its supervisor, kept from the tests it runs:
// a test that closes descriptors it did not open (3 and above, say, before it
// starts a program) takes the worker's ends with them, or a file it opens then
// gets their numbers. Before each use the descriptor is checked to be the pipe
// still; when it is not, the pipe is opened again through the supervisor's own
// end of it (/proc/{supervisor}/fd/{n}), under a new number.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "supervise/worker_setting.hpp"

namespace test_runner {

class SupervisorPipes {
public:
    explicit SupervisorPipes(const WorkerSetting& setting);

    // The descriptor to write messages to, or -1 when the pipe is lost for
    // good. Async-signal-safe.
    int events();
    // The descriptor to read the plan and commands from, or -1 as above.
    int commands();

private:
    struct End {
        std::atomic<int> fd{-1};
        int supervisor_fd = -1;  // the supervisor's end of the same pipe
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        int open_flags = 0;
    };

    int checked(End& end);

    pid_t supervisor_;
    End events_;
    End commands_;
};

}  // namespace test_runner
